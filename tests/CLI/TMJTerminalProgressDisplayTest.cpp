/*
 * Tests the terminal progress display in two ways: the layout of one status line through
 * progressLine, and a whole background operation drawn on a real descriptor. For the second,
 * runOperation installs the display through a factory, starts the work, runs the main run loop
 * until the group has finished and answers its last error. The test then reads what reached the
 * other end of the pseudo-terminal or pipe.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "TMBProgress.h"
#include "TMBProgressController.h"
#include "TMBProgressResult.h"
#include "TMBRunLoop.h"
#include "TMBShared.h"
#include "TMJTerminalProgressDisplay.h"

namespace {
std::string readAvailable(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        // Zero means end of file, and a negative count includes EAGAIN from a non-blocking
        // descriptor with nothing left. The callers make their descriptors non-blocking, since a
        // blocking read would wait here while the writing end is open.
        if (got <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// Runs one background operation shown on the display and answers the group's last error.
TMBErrorRef runOperation(const TMBRef<TMJTerminalProgressDisplay>& display, TMBProgress::Work work) {
    TMBProgressController::setDisplayFactory(TMJTerminalProgressDisplay::factory(display));
    bool done = false;
    TMBErrorRef lastError, startError;
    EXPECT_TRUE(TMBProgress::startBackgroundOperation(std::move(work), "Export image", TMBProgressOwner::none(), TMBValue(1),
                                                      [&](const TMBProgressResult& result) {
                                                          done = true;
                                                          lastError = result.lastError();
                                                      },
                                                      &startError));
    // The completion callback writes to locals of this function, so the loop has to run until it
    // has been called.
    EXPECT_TRUE(TMBRunLoop::main().runUntil([&] { return done && !TMBProgress::hasOperations(); }, 10));
    // The factory is set through a static method and would otherwise carry this display into later
    // tests.
    TMBProgressController::setDisplayFactory(nullptr);
    return lastError;
}

std::size_t characters(const std::string& text) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx, so the three bytes of "…" count as one
    // character.
    for (char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

void slowWork(TMBProgress& progress) {
    progress.setProgressMaximum(4);
    progress.setActionName("Writing sectors");
    for (int step = 1; step <= 4; ++step) {
        // Four pauses of 60 ms spread the steps over about 240 ms, which gives the display time to
        // draw while the work runs.
        usleep(60000);
        progress.setProgressCurrent(step);
    }
}
}  // namespace

TEST(TMJTerminalProgressDisplay, StatusLineFitsTheWidthAndShowsTheFraction) {
    struct Case {
        std::string name, action;
        double fraction;
        std::size_t width;
        std::string expected;
    } cases[] = {
        {"Export", "Writing", 0.42, 50, "Export: Writing       [########............]  42%"},
        {"Export", "", 1.0, 40, "Export      [####################] 100%"},
        {"Export image", "Writing BDMV/STREAM/00001.m2ts", 0.0, 45, "Export image: W… [....................]   0%"},
        {"Scan", "Reading", -1, 40, "Scan: Read… [####................]     "},
    };
    for (const Case& c : cases) {
        // The bracketed 20-cell bar, a space and the four-column percentage take 27 columns, and a
        // space before the bar makes 28. At width 50 the text gets 49 - 28 = 21 columns, and 0.42
        // fills 8 cells. A fraction of -1 leaves the percentage blank.
        std::string line = TMJTerminalProgressDisplay::progressLine(c.name, c.action, c.fraction, 0, c.width);
        EXPECT_EQ(line, c.expected);
        EXPECT_EQ(characters(line), c.width - 1);
    }
    // Truncation keeps whole UTF-8 characters and the line one column short of the width.
    std::string line = TMJTerminalProgressDisplay::progressLine("Überprüfung…", "Lese Datei ÄÖÜ", 0.5, 0, 40);
    // Here the text has 39 - 28 = 11 columns: ten letters of the name and the ellipsis, with no
    // room for the action.
    EXPECT_EQ(line.rfind("Überprüfun… [", 0), 0u) << line;
    EXPECT_EQ(characters(line), 39u);
    // The indeterminate bar moves with the phase.
    EXPECT_NE(TMJTerminalProgressDisplay::progressLine("Scan", "", -1, 3, 40),
              TMJTerminalProgressDisplay::progressLine("Scan", "", -1, 4, 40));
}

TEST(TMJTerminalProgressDisplay, DrawsOnATerminalAndClearsTheLineAtTheEnd) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 60;
    size.ws_row = 24;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) GTEST_SKIP() << "no pseudo-terminal available";
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    TMBRef<TMJTerminalProgressDisplay> display = TMBMake<TMJTerminalProgressDisplay>(slave);
    EXPECT_TRUE(display->isDrawing());
    EXPECT_FALSE(runOperation(display, slowWork));
    std::string output = readAvailable(master);
    EXPECT_NE(output.find("\rExport image: Writing sectors"), std::string::npos) << output;
    EXPECT_NE(output.find("%"), std::string::npos);
    // The last four bytes are a carriage return and the escape sequence that erases to the end of
    // the line.
    EXPECT_EQ(output.substr(output.size() - 4), "\r\x1b[K");
    ::close(master);
    ::close(slave);
}

TEST(TMJTerminalProgressDisplay, DrawsNothingWhenTheOutputIsNotATerminal) {
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_NONBLOCK), 0);
    TMBRef<TMJTerminalProgressDisplay> display = TMBMake<TMJTerminalProgressDisplay>(pipeFds[1]);
    EXPECT_FALSE(display->isDrawing());
    TMBErrorRef error = runOperation(display, [](TMBProgress& progress) {
        slowWork(progress);
        progress.setProgressError(TMBShared::appError("Cannot write /tmp/out.iso"));
    });
    ASSERT_TRUE(error);  // the error view is dismissed by the display so the group completes
    EXPECT_EQ(error->localizedDescription(), "Cannot write /tmp/out.iso");
    EXPECT_EQ(readAvailable(pipeFds[0]), "");
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}
