// The execution cycle: pacing on the virtual clock, run modes, breakpoints, errors, the end of a
// playlist with and without a still, and switching cycling off.
#include <gtest/gtest.h>

#include "TMDCommandSet.h"
#include "TMDPlayitem.h"
#include "TMDPlaylistFile.h"
#include "TMJTracerPlayback.h"
#include "TMJTracerTestDisc.h"
#include "TestFailures.h"

namespace {

// An operand is a value when its immediate flag is set and a register number otherwise. For
// example, Add with (0, false, 1, true) adds 1 to GPR 0, and Move with (5, false, 7, true) puts 7
// into GPR 5. A GoTo with (0, true) jumps to command index 0.
TMDCommandRef command(uint32_t operation, int32_t operand1 = 0, bool immediate1 = false, int32_t operand2 = 0,
                      bool immediate2 = false) {
    return TMBMake<TMDCommand>(operation, operand1, immediate1, operand2, immediate2);
}
// GPR 0 counts up forever.
const TMJTracerTestDisc::CommandList countingLoop() {
    // One round is two commands, the Add and the jump back. The loop has no end, so the executed
    // count in a test depends on the clock, a breakpoint or a stop and not on running out of
    // commands.
    return {command(TMDOperationAdd, 0, false, 1, true), command(TMDOperationGoTo, 0, true)};
}

struct ScheduleCase {
    TMJCycleSchedule from;
    TMJCycleSchedule requested;
    TMJCycleSchedule result;
};

// A case puts the tracer into one schedule, requests another and reads what is in force.
// Requesting commandsUnlessCommands while frames are scheduled switches to commands, and
// oneMoreCycle leaves a running frame schedule as it is.
TEST(TMJTracerControllerTest, SchedulesSetTheTimerAndTheUnlessFormsKeepARunningOne) {
    using S = TMJCycleSchedule;
    const ScheduleCase cases[] = {
        {S::commands, S::idle, S::idle},           {S::idle, S::commands, S::commands},
        {S::idle, S::frames, S::frames},           {S::frames, S::commandsUnlessCommands, S::commands},
        {S::commands, S::framesUnlessFrames, S::frames}, {S::frames, S::oneMoreCycle, S::frames},
    };
    for (const ScheduleCase& c : cases) {
        // A new disc for each case keeps the timer state of one case out of the next.
        TMJTracerTestDisc disc("disc-simple", {{TMBMake<TMDCommand>(TMDOperationNop)}});
        disc.tracer().scheduleExecutionCycle(c.from);
        disc.tracer().scheduleExecutionCycle(c.requested);
        EXPECT_EQ(disc.tracer().schedule(), c.result) << static_cast<int>(c.from) << " " << static_cast<int>(c.requested);
    }
    TMJTracerTestDisc disc("disc-simple", {{TMBMake<TMDCommand>(TMDOperationNop)}});
    // The value 6 is cast past the enumeration's own names to reach the check that rejects an
    // unknown schedule.
    EXPECT_EQ(failureMessage([&] { disc.tracer().scheduleExecutionCycle(static_cast<TMJCycleSchedule>(6)); }),
              "Invalid execution cycle schedule");
}

struct PacingCase {
    const char* name;
    bool tracing;
    double rate;
    double seconds;
    uint64_t commands;
};

// The counts follow 2 to the power of the rate, in commands per second. Rate 2 gives 4 per second,
// so 40 in 10 seconds; rate -3 gives one in 8 seconds, so 2 in 16; rate 9 gives 512 per second, so
// 5120 in 10. With tracing disabled the rate of 2 has no effect and 1024 commands run in one
// second.
TEST(TMJTracerControllerTest, CommandsArePacedAtFixedMultiplesOfTheirPeriod) {
    const PacingCase cases[] = {
        {"rate 2", true, 2, 10, 40},
        {"rate -3", true, -3, 16, 2},
        {"rate 9", true, 9, 10, 5120},
        {"tracing disabled ignores the rate", false, 2, 1, 1024},
    };
    for (const PacingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMJTracerTestDisc disc("disc-simple", {countingLoop()});
        disc.tracer().setCommandExecutionRate(c.rate);
        disc.tracer().enableTracing(c.tracing);
        disc.startCycling();
        disc.tracer().executeCommands(true);
        // The time is on the disc's virtual clock, which makes exact counts possible whatever the
        // speed of the machine.
        disc.runUntil(c.seconds);
        EXPECT_EQ(disc.tracer().executedCommandCount(), c.commands);
    }
}

// runUntil takes absolute times, so the stages below lie at 0, 5, 5.2 and 5.3 seconds on one
// clock.
TEST(TMJTracerControllerTest, ASingleStepRunsAtOnceAndContinuousCommandsAfterOnePeriod) {
    TMJTracerTestDisc disc("disc-simple", {countingLoop()});
    disc.tracer().enableTracing(true);
    disc.startCycling();
    disc.tracer().executeCommandStep();
    // Running until time 0 handles what is already due without letting time pass, so a step that
    // waited for a period would still count 0 here.
    disc.runUntil(0);
    EXPECT_EQ(disc.tracer().executedCommandCount(), 1u);
    disc.runUntil(5);
    EXPECT_EQ(disc.tracer().executedCommandCount(), 1u);
    EXPECT_EQ(disc.tracer().schedule(), TMJCycleSchedule::idle);
    disc.tracer().executeCommands(true);
    // Continuous running is requested at 5 seconds and waits one period before its first command.
    // Nothing has run 0.2 seconds later and one command has run after 0.3, so the period at this
    // rate lies between the two.
    disc.runUntil(5.2);
    EXPECT_EQ(disc.tracer().executedCommandCount(), 1u);
    disc.runUntil(5.3);
    EXPECT_EQ(disc.tracer().executedCommandCount(), 2u);
}

TEST(TMJTracerControllerTest, ACommandBreakpointStopsBeforeTheCommandAndContinueRunsIt) {
    TMJTracerTestDisc disc("disc-simple", {{command(TMDOperationAdd, 0, false, 1, true), command(TMDOperationAdd, 1, false, 1, true),
                                            command(TMDOperationGoTo, 0, true)}});
    // Cycling is switched on first, because the breakpoint is set on the command set of the
    // current movie execution.
    disc.tracer().executeCycling(true);
    const TMBRef<TMDCommandSet> commands = disc.tracer().movieExecution()->commandSet();
    // The command set belongs to the document, so the breakpoint is set on its mutable self
    // between the start and the end of a transaction of the root object.
    commands->mutableRootObject()->beginTransaction();
    static_cast<TMDCommandSet*>(commands->mutableSelf())->setBreakpointAtCommandIndex(1, true);
    commands->mutableRootObject()->endTransactionWithUndoAction("");
    disc.tracer().enableTracing(true);
    disc.tracer().setCommandExecutionRate(9);
    disc.tracer().executeCommands(true);
    disc.runUntil(1);
    // The breakpoint is at index 1, the second Add. Command 0 has raised GPR 0 to 1, and GPR 1 is
    // still 0 because the stop comes before the marked command.
    EXPECT_EQ(disc.gpr(0), 1u);
    EXPECT_EQ(disc.gpr(1), 0u);
    EXPECT_FALSE(disc.tracer().isRunningCommands());
    disc.tracer().executeCommands(true);
    disc.runUntil(2);
    // Continuing steps over the breakpoint it stands on: command 1 raises GPR 1 to 1, the jump
    // leads back, command 0 raises GPR 0 to 2, and the breakpoint stops the run again before a
    // second write to GPR 1.
    EXPECT_EQ(disc.gpr(1), 1u);
    EXPECT_EQ(disc.gpr(0), 2u);
}

TEST(TMJTracerControllerTest, ARegisterBreakpointStopsAfterTheWrite) {
    TMJTracerTestDisc disc("disc-simple", {countingLoop()});
    disc.tracer().registers().setHasBreakpointAtGprID(true, 0);
    disc.tracer().enableTracing(true);
    disc.startCycling();
    disc.tracer().executeCommands(true);
    disc.runUntil(10);
    // The write has happened when the run stops, unlike at a command breakpoint. The first Add
    // leaves 1 in GPR 0, and the remaining seconds add no further command.
    EXPECT_EQ(disc.gpr(0), 1u);
    EXPECT_EQ(disc.tracer().executedCommandCount(), 1u);
}

TEST(TMJTracerControllerTest, AnExecutionErrorStopsRunningAndEnablesTracing) {
    TMJTracerTestDisc disc("disc-simple", {{command(TMDOperationAdd, 0, false, 1, true), command(TMDOperationBreak)}});
    disc.startCycling();
    disc.tracer().executeCommands(true);
    disc.runUntil(1);
    EXPECT_EQ(disc.tracer().executionErrorDescription(), "A \u201cbreak\u201d command was executed.");
    EXPECT_FALSE(disc.tracer().isRunningCommands());
    // Tracing was not enabled by the test; the error itself turns it on.
    EXPECT_TRUE(disc.tracer().isTracingEnabled());
    // The failing command is counted too: the Add and the break make 2.
    EXPECT_EQ(disc.tracer().executedCommandCount(), 2u);
}

// Object 0 adds and then calls object 1, which makes the execution of object 1 current. The stride
// must end at that change, so GPR 1, which the first command of object 1 would raise, stays 0.
TEST(TMJTracerControllerTest, StrideStopsWhenAnotherExecutionBecomesCurrent) {
    TMJTracerTestDisc disc("disc-simple", {{command(TMDOperationAdd, 0, false, 1, true), command(TMDOperationCallObject, 1, true)},
                                           {command(TMDOperationAdd, 1, false, 1, true), command(TMDOperationGoTo, 0, true)}});
    disc.tracer().enableTracing(true);
    disc.startCycling();
    disc.tracer().executeCommandStride();
    disc.runUntil(20);
    EXPECT_FALSE(disc.tracer().isRunningStride());
    EXPECT_EQ(disc.tracer().movieExecution()->ownerNumber(), 1u);
    EXPECT_EQ(disc.gpr(1), 0u);
}

struct PlaylistEndCase {
    const char* name;
    // 0 is no still and 2 is one without end; the counted kind, 1, has a test of its own below.
    uint32_t stillMode;
    bool resumes;
};

// PlayPlaylist suspends the movie object, so the Move behind it runs only after the playlist has
// ended. GPR 5 therefore tells whether the object resumed: 7 if it did, 0 while a still holds the
// playlist.
TEST(TMJTracerControllerTest, ThePlaylistEndResumesTheMovieObjectUnlessAStillHoldsIt) {
    const PlaylistEndCase cases[] = {{"no still", 0, true}, {"infinite still", 2, false}};
    for (const PlaylistEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMJTracerTestDisc disc("disc-simple", {{command(TMDOperationPlayPlaylist, 0, true), command(TMDOperationMove, 5, false, 7, true),
                                                command(TMDOperationNop)}},
                               [&](TMDContent& content) {
                                   // The callback edits the content before the run, here the still
                                   // mode of the first item of playlist 0.
                                   content.objectInPlaylistsForKey(TMBValue(0u))->objectInPlayitemsAtIndex(0)->setStillMode(c.stillMode);
                               });
        disc.startCycling();
        disc.tracer().executeCommands(true);
        disc.runUntil(30);
        EXPECT_EQ(disc.gpr(5), c.resumes ? 7u : 0u);
        EXPECT_EQ(disc.tracer().isRunningStill(), !c.resumes);
        EXPECT_EQ(disc.recorder().eventsStartingWith("chapter"), (std::vector<std::string>{"chapter 1", "chapter 2"}));
        if (!c.resumes) {
            const auto playback = disc.tracer().movieExecutionPlayback();
            ASSERT_TRUE(playback);
            // An infinite still rests on the last frame with no timer scheduled, since no later
            // frame would need one.
            EXPECT_EQ(playback->currentFrameIndex(), playback->lastFrameIndex());
            EXPECT_EQ(disc.tracer().schedule(), TMJCycleSchedule::idle);
        }
    }
}

TEST(TMJTracerControllerTest, FastPlaybackJumpsToTheLastFrameOfEachItem) {
    TMJTracerTestDisc disc("disc-multi", {{command(TMDOperationPlayPlaylist, 0, true), command(TMDOperationMove, 5, false, 7, true),
                                           command(TMDOperationNop)}});
    disc.tracer().setFastPlayback(true);
    disc.startCycling();
    disc.tracer().executeCommands(true);
    // Half a second is enough for three items because playback goes straight to their last frames.
    // The positions in between are skipped, which is why no chapter event is recorded.
    disc.runUntil(0.5);
    EXPECT_EQ(disc.gpr(5), 7u);
    EXPECT_EQ(disc.recorder().eventsStartingWith("playItem"), (std::vector<std::string>{"playItem 0", "playItem 1", "playItem 2"}));
    EXPECT_TRUE(disc.recorder().eventsStartingWith("chapter").empty());
}

TEST(TMJTracerControllerTest, ACountedStillAddsFramesShownAsTheLastRealFrame) {
    TMJTracerTestDisc disc("disc-simple", {{command(TMDOperationPlayPlaylist, 0, true), command(TMDOperationNop)}}, [](TMDContent& content) {
        auto item = content.objectInPlaylistsForKey(TMBValue(0u))->objectInPlayitemsAtIndex(0);
        item->setStillMode(1);
        item->setStillTimeSecs(5);
    });
    disc.startCycling();
    // This step executes PlayPlaylist, which creates the playback inspected below.
    disc.step();
    const auto playback = disc.tracer().movieExecutionPlayback();
    ASSERT_TRUE(playback);
    const TMJTracerDecoderInfo& info = playback->decoderInfos().front();
    // The still is measured in whole frames, with a fraction cut off. At 24 frames per second, 5
    // seconds would be 120 frames.
    EXPECT_EQ(info.stillFrameCount(), static_cast<uint32_t>(5 * info.timing().frameRate()));
    // Frame indices start at 0, so realFrameCount is the index of the first added frame. It shows
    // the last real picture, one before the exclusive out index, and nearly the full 5 seconds
    // remain; the tolerance covers the fraction cut off above.
    playback->setCurrentFrameIndex(info.realFrameCount());
    EXPECT_EQ(playback->currentClipFrameIndex(), info.outFrameIndex() - 1);
    EXPECT_NEAR(playback->currentStillTime(), 5.0, 0.05);
    playback->setCurrentFrameIndex(playback->lastFrameIndex());
    // The still time counts down, so the last added frame has the duration of one frame left.
    EXPECT_NEAR(playback->currentStillTime(), 1 / info.timing().frameRate(), 1e-9);
}

TEST(TMJTracerControllerTest, CyclingOffReleasesThePlaybackAndResetsToFirstPlay) {
    TMJTracerTestDisc disc("disc-simple", {{command(TMDOperationMove, 3, false, 9, true), command(TMDOperationPlayPlaylist, 0, true),
                                            command(TMDOperationNop)}});
    disc.startCycling();
    // Two steps run the Move, which sets GPR 3 to 9, and then PlayPlaylist, so there are both a
    // register and a playback to reset.
    disc.step(2);
    ASSERT_TRUE(disc.tracer().movieExecutionPlayback());
    disc.tracer().executeCycling(false);
    EXPECT_FALSE(disc.tracer().movieExecutionPlayback());
    EXPECT_EQ(disc.gpr(3), 0u);
    // 0xFFFF is 65535, the number the fixture disc's run below reports as its first title.
    EXPECT_EQ(disc.psr(4), 0xFFFFu);
    ASSERT_TRUE(disc.tracer().movieExecution());
    EXPECT_EQ(disc.tracer().movieExecution()->currentExecutionState(), TMJExecutionState::idle);
    EXPECT_EQ(disc.tracer().movieExecution()->currentCommandIndex(), 0u);
}

TEST(TMJTracerControllerTest, TheFixtureDiscRunsFromFirstPlayToItsPlaylist) {
    TMJTracerTestDisc disc("disc-simple");
    disc.tracer().setFastPlayback(true);
    disc.startCycling();
    disc.tracer().executeCommands(true);
    disc.runUntil(5);
    const std::vector<std::string> expected{"title 65535", "title 0", "title 1", "playlist 0", "playItem 0"};
    // Other events are recorded in between, so the ones about navigation are picked out by prefix,
    // keeping their order, before the sequence is compared.
    std::vector<std::string> navigation;
    for (const std::string& event : disc.recorder().events)
        if (event.rfind("title", 0) == 0 || event.rfind("playlist", 0) == 0 || event.rfind("playItem", 0) == 0) navigation.push_back(event);
    EXPECT_EQ(navigation, expected);
    // The colon belongs to the prefix, as without it an event such as "command 20:" would be
    // counted as well.
    EXPECT_EQ(disc.recorder().eventsStartingWith("command 2:").size(), 5u);
}

}  // namespace
