#pragma once
// The command line's progress display: one status line with the operation name, action and a progress
// bar, redrawn in place on a terminal and never drawn when the output is not a terminal. Errors are
// not shown here; the command reports the group's last error itself.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "TMBProgressDisplay.h"

class TMJTerminalProgressDisplay : public TMBProgressDisplay {
public:
    static constexpr std::size_t barWidth = 20;

    // Draws on the file descriptor (standard error by default) when it is a terminal.
    explicit TMJTerminalProgressDisplay(int fd = 2);

    // A display factory that shows every group on this display.
    static TMBProgressDisplayFactory factory(const TMBRef<TMJTerminalProgressDisplay>& display);

    bool isDrawing() const { return isTerminal_; }

    // The status line for `width` columns: "name: action [####....]  42%". A negative fraction draws an
    // indeterminate bar moving with `phase`.
    static std::string progressLine(const std::string& operationName, const std::string& actionName, double fraction,
                                    unsigned phase, std::size_t width);
    // How far the operation is, from 0 to 1, or −1 when indeterminate.
    static double fractionOf(const TMBProgressOperation& operation);

    void addProgressOperation(TMBProgressOperation& operation) override;
    void progressOperationDidChange(TMBProgressOperation& operation, const std::string& key) override;
    void showProgressError(TMBProgressOperation& operation) override;
    void removeProgressOperation(TMBProgressOperation& operation) override;

    std::string className() const override { return "TMJTerminalProgressDisplay"; }

private:
    void draw(bool now);
    void clearLine();
    void write(const std::string& text);
    std::size_t terminalWidth() const;

    int fd_;
    bool isTerminal_;
    std::vector<TMBProgressOperation*> operations_;
    std::chrono::steady_clock::time_point lastDraw_{};
    unsigned phase_ = 0;
    bool lineShown_ = false;
};
