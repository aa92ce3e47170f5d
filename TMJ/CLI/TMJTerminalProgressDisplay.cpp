/*
 * Shows running operations as one status line that is redrawn in place on a terminal. Operations
 * are added, change and are removed through callbacks that lead to draw, which shows the oldest
 * one still in the list, or to clearLine once the list is empty. draw turns that operation into a
 * fraction, progressLine fits name and bar to the terminal's width, and write sends the result to
 * fd_. When fd_ is not a terminal, the list is kept but nothing is drawn.
 */
#include "TMJTerminalProgressDisplay.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "TMBFormat.h"
#include "TMBMainThread.h"
#include "TMBProgressOperation.h"

namespace {
constexpr auto redrawInterval = std::chrono::milliseconds(100);
constexpr std::size_t defaultWidth = 80;

// Number of characters (code points) of UTF-8 text.
std::size_t characterCount(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so counting the others counts code points:
    // é, bytes C3 A9, counts as 1.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The first `count` characters of UTF-8 text, never splitting a character.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((text[i] & 0xC0) != 0x80 && seen++ == count) return text.substr(0, i);
    }
    return text;
}

std::string bar(double fraction, unsigned phase) {
    std::string cells(TMJTerminalProgressDisplay::barWidth, '.');
    if (fraction < 0) {
        const std::size_t runner = 4, span = TMJTerminalProgressDisplay::barWidth - runner + 1;
        // start climbs to span - 1 and comes back without repeating either end. With 20 cells,
        // span is 17 and the cycle 32: step 16 gives 16, step 17 gives 15 and step 31 gives 1.
        std::size_t step = phase % (2 * span - 2), start = step < span ? step : 2 * span - 2 - step;
        std::fill_n(cells.begin() + static_cast<long>(start), runner, '#');
        // Five spaces stand in for the space and the four characters of a percentage, so both
        // forms are equally wide.
        return "[" + cells + "]     ";
    }
    double clamped = std::clamp(fraction, 0.0, 1.0);
    auto filled = static_cast<std::size_t>(std::floor(clamped * TMJTerminalProgressDisplay::barWidth));
    std::fill_n(cells.begin(), filled, '#');
    return "[" + cells + "] " + TMBFormat("%3d%%", static_cast<int>(std::floor(clamped * 100)));
}
}  // namespace

TMJTerminalProgressDisplay::TMJTerminalProgressDisplay(int fd) : fd_(fd), isTerminal_(::isatty(fd) == 1) {}

TMBProgressDisplayFactory TMJTerminalProgressDisplay::factory(const TMBRef<TMJTerminalProgressDisplay>& display) {
    return [display](const TMBProgressOwner&) { return std::vector<TMBProgressDisplayRef>{display}; };
}

std::string TMJTerminalProgressDisplay::progressLine(const std::string& operationName, const std::string& actionName,
                                                     double fraction, unsigned phase, std::size_t width) {
    std::string text = actionName.empty() ? operationName : operationName + ": " + actionName;
    std::string progress = bar(fraction, phase);
    // One column stays free so that the line never wraps.
    std::size_t room = width > progress.size() + 2 ? width - progress.size() - 2 : 0;
    if (characterCount(text) > room) text = room > 0 ? firstCharacters(text, room - 1) + "…" : std::string();
    // Padding keeps the bar in the same columns: at width 80 with a 27-character bar, room is 51,
    // and 51 + 1 + 27 fills 79 columns.
    text.append(room - std::min(room, characterCount(text)), ' ');
    return text + " " + progress;
}

double TMJTerminalProgressDisplay::fractionOf(const TMBProgressOperation& operation) {
    if (operation.progressIsIndeterminate()) return -1;
    double span = operation.progressMaximum() - operation.progressMinimum();
    // The negated test also catches a NaN span, which would pass a check for zero or less.
    if (!(span > 0)) return 0;
    return std::clamp((operation.progressCurrent() - operation.progressMinimum()) / span, 0.0, 1.0);
}

void TMJTerminalProgressDisplay::addProgressOperation(TMBProgressOperation& operation) {
    // Only the pointer is kept, so an operation must be removed before it is destroyed.
    operations_.push_back(&operation);
    draw(true);
}

void TMJTerminalProgressDisplay::progressOperationDidChange(TMBProgressOperation&, const std::string&) { draw(false); }

// The command presents the group's error once it completes; here the error only ends the bar.
void TMJTerminalProgressDisplay::showProgressError(TMBProgressOperation& operation) {
    // The captured reference keeps the operation alive until the posted call runs.
    TMBRef<TMBProgressOperation> failed(&operation);
    TMBMainThread::post([failed] { failed->dismissError(); });
}

void TMJTerminalProgressDisplay::removeProgressOperation(TMBProgressOperation& operation) {
    std::erase(operations_, &operation);
    if (operations_.empty())
        clearLine();
    else
        draw(true);
}

void TMJTerminalProgressDisplay::draw(bool now) {
    if (!isTerminal_ || operations_.empty()) return;
    auto time = std::chrono::steady_clock::now();
    // Forced draws skip the limit, so added and removed operations show at once. A change within
    // 100 ms of the last draw is skipped, and the next draw reads the values current by then.
    if (!now && time - lastDraw_ < redrawInterval) return;
    lastDraw_ = time;
    const TMBProgressOperation& shown = *operations_.front();
    std::string name = shown.operationName();
    if (operations_.size() > 1) name += TMBFormat(" (+%ld more)", static_cast<long>(operations_.size() - 1));
    // The carriage return goes back to the start of the line, and ESC[K erases what a longer
    // earlier line left behind.
    write("\r" + progressLine(name, shown.actionName(), fractionOf(shown), phase_++, terminalWidth()) + "\x1b[K");
    lineShown_ = true;
}

void TMJTerminalProgressDisplay::clearLine() {
    if (!isTerminal_ || !lineShown_) return;
    write("\r\x1b[K");
    lineShown_ = false;
}

void TMJTerminalProgressDisplay::write(const std::string& text) {
    const char* bytes = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd_, bytes, left);
        // An interrupted write is retried and a short one continues with the rest; any other
        // failure gives up the remaining text without an error.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
}

std::size_t TMJTerminalProgressDisplay::terminalWidth() const {
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return defaultWidth;
}
