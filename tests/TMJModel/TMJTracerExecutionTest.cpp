// The command virtual machine: every set operation with edge operands, compares, branches, calls
// and resumes, playlist starts with their offsets, the execution errors, and following edits.
#include <gtest/gtest.h>

#include "TMDIGButton.h"
#include "TMDIndexFile.h"
#include "TMDMovieObject.h"
#include "TMDMovieObjectFile.h"
#include "TMDPlayitem.h"
#include "TMDPlaylistFile.h"
#include "TMDPlaymark.h"
#include "TMDTitle.h"
#include "TMJTracerPlayback.h"
#include "TMJTracerTestDisc.h"

namespace {
using Commands = TMJTracerTestDisc::CommandList;

// An operand with its immediate flag false names a register, and with it true is the value itself.
// So command(TMDOperationAdd, 0, false, 1, true) adds the number 1 to GPR 0. Operands left out
// default to register 0, not to an immediate zero.
TMDCommandRef command(uint32_t operation, int32_t operand1 = 0, bool immediate1 = false, int32_t operand2 = 0,
                      bool immediate2 = false) {
    return TMBMake<TMDCommand>(operation, operand1, immediate1, operand2, immediate2);
}
// The value goes through int32_t because operands are signed words. The bits stay the same, so
// 0xFFFFFFFF travels as -1 and still lands in the register as 0xFFFFFFFF.
TMDCommandRef moveImmediate(uint32_t gpr, uint32_t value) { return command(TMDOperationMove, gpr, false, static_cast<int32_t>(value), true); }
TMDCommandRef nop() { return command(TMDOperationNop); }
// Bit 31 of a register operand selects a PSR and a clear bit 31 a GPR, so PSR 128 becomes
// 0x80000080. The result is negative as an int32_t, but the bits are what counts.
constexpr int32_t psrOperand(uint32_t psr) { return static_cast<int32_t>(0x80000000u | psr); }

struct SetCase {
    const char* name;
    uint32_t operation;
    uint32_t destination;
    uint32_t source;
    // With no value the test expects three things together: the destination unchanged, the error
    // text set, and the execution still at the faulting command.
    std::optional<uint32_t> result;  // none: an execution error and no write
};

// Each case loads the destination into GPR 0 and the source into GPR 1, then runs the operation on
// the two registers. Dividing 0x80000000 by 0xFFFFFFFF gives 0 because both are taken as unsigned;
// a signed division would overflow there.
TEST(TMJTracerExecutionTest, SetOperationsWorkOnUnsigned32BitWords) {
    const SetCase cases[] = {
        {"move", TMDOperationMove, 5, 0xFFFFFFFF, 0xFFFFFFFF},
        {"add wraps", TMDOperationAdd, 0xFFFFFFFF, 1, 0},
        {"add past the sign", TMDOperationAdd, 0x7FFFFFFF, 1, 0x80000000},
        {"sub wraps", TMDOperationSub, 0, 1, 0xFFFFFFFF},
        {"mul wraps", TMDOperationMul, 0x10000, 0x10000, 0},
        {"mul", TMDOperationMul, 0xFFFFFFFF, 2, 0xFFFFFFFE},
        {"div", TMDOperationDiv, 7, 2, 3},
        {"div unsigned", TMDOperationDiv, 0xFFFFFFFF, 2, 0x7FFFFFFF},
        {"div most negative by minus one", TMDOperationDiv, 0x80000000, 0xFFFFFFFF, 0},
        {"div by zero", TMDOperationDiv, 5, 0, std::nullopt},
        {"mod", TMDOperationMod, 7, 3, 1},
        {"mod unsigned", TMDOperationMod, 0xFFFFFFFF, 10, 5},
        {"mod by zero", TMDOperationMod, 5, 0, std::nullopt},
        {"and", TMDOperationAnd, 0xF0F0, 0xFF00, 0xF000},
        {"or", TMDOperationOr, 0xF0F0, 0x0F00, 0xFFF0},
        {"xor", TMDOperationXor, 0xFFFF, 0x0FF0, 0xF00F},
        {"bit set 31", TMDOperationBitSet, 0, 31, 0x80000000},
        {"bit set modulo 32", TMDOperationBitSet, 0, 33, 2},
        {"bit clear", TMDOperationBitClear, 0xFFFFFFFF, 0, 0xFFFFFFFE},
        {"shift left", TMDOperationShiftLeft, 1, 31, 0x80000000},
        {"shift left modulo 32", TMDOperationShiftLeft, 1, 32, 1},
        {"shift right is logical", TMDOperationShiftRight, 0x80000000, 31, 1},
        {"shift right", TMDOperationShiftRight, 0x80000000, 1, 0x40000000},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new disc for each case keeps registers and errors of one case out of the next. The
        // closing Nop gives the execution a command to stand on at index 3 once the operation has
        // succeeded.
        TMJTracerTestDisc disc("disc-simple", {{moveImmediate(0, c.destination), moveImmediate(1, c.source),
                                                command(c.operation, 0, false, 1, false), nop()}});
        ASSERT_TRUE(disc.isOpen());
        disc.startCycling();
        disc.step(3);
        // After a fault GPR 0 must still hold what the first Move loaded: dividing 5 by 0 leaves
        // 5. A success moves on to the Nop at index 3, while a fault stays at index 2, the
        // operation itself.
        EXPECT_EQ(disc.gpr(0), c.result.value_or(c.destination));
        EXPECT_EQ(disc.errorText(), c.result ? "" : "The set operation operand2 is zero.");
        EXPECT_EQ(disc.tracer().movieExecution()->currentCommandIndex(), c.result ? 3u : 2u);
    }
}

TEST(TMJTracerExecutionTest, RandomLiesBetweenOneAndTheUnsignedLimit) {
    // Limit 1 leaves 1 as the sole possible result, so zero can never be drawn. 0x80000000 and
    // 0xFFFFFFFF would be negative as signed numbers and show that the limit is taken as unsigned.
    const uint32_t limits[] = {1, 3, 0xFFFFFFFF, 0x80000000};
    for (uint32_t limit : limits) {
        Commands commands;
        // Each draw writes to its own GPR, 0 to 39, so one run of 40 steps keeps all the results
        // for the range checks below. The values are random, hence the test can check bounds but
        // no exact numbers.
        for (int i = 0; i < 40; ++i) commands.push_back(command(TMDOperationRnd, i, false, static_cast<int32_t>(limit), true));
        commands.push_back(nop());
        TMJTracerTestDisc disc("disc-simple", {commands});
        disc.startCycling();
        disc.step(40);
        for (uint32_t gpr = 0; gpr < 40; ++gpr) {
            EXPECT_GE(disc.gpr(gpr), 1u) << limit;
            EXPECT_LE(disc.gpr(gpr), limit);
        }
    }
    // A limit of zero leaves no number between one and the limit, so it gives the same error as a
    // division by zero.
    TMJTracerTestDisc zero("disc-simple", {{command(TMDOperationRnd, 0, false, 0, true), nop()}});
    zero.startCycling();
    zero.step();
    EXPECT_EQ(zero.errorText(), "The set operation operand2 is zero.");
}

struct CompareCase {
    uint32_t operation;
    int32_t a, b;
    bool isTrue;
};

// Compares are signed, unlike the set operations: -1 >= 0 is false, although 0xFFFFFFFF >= 0 would
// be true. For BC the cases turn on shared bits: 6 and 3 have bit 1 in common and give true, 4 and
// 3 have none and give false.
TEST(TMJTracerExecutionTest, ATrueCompareRunsTheNextCommandAFalseOneSkipsIt) {
    const CompareCase cases[] = {
        {TMDOperationCompareBC, 6, 3, true},  {TMDOperationCompareBC, 4, 3, false}, {TMDOperationCompareEQ, 5, 5, true},
        {TMDOperationCompareEQ, 5, 6, false}, {TMDOperationCompareNE, 5, 6, true},  {TMDOperationCompareGE, 5, 5, true},
        {TMDOperationCompareGE, -1, 0, false}, {TMDOperationCompareGT, 0, -1, true}, {TMDOperationCompareLE, -2, -1, true},
        {TMDOperationCompareLT, 7, 7, false},
    };
    for (const CompareCase& c : cases) {
        TMJTracerTestDisc disc("disc-simple", {{moveImmediate(0, static_cast<uint32_t>(c.a)),
                                                command(c.operation, 0, false, c.b, true), moveImmediate(1, 1), moveImmediate(2, 1)}});
        disc.startCycling();
        // Step one loads GPR 0 and step two compares. Step three then runs either the Move to GPR
        // 1 or, after a skip, the Move to GPR 2. Stopping here matters: after a true compare, a
        // fourth step would set GPR 2 too and hide the difference.
        disc.step(3);
        EXPECT_EQ(disc.gpr(1), c.isTrue ? 1u : 0u) << std::hex << c.operation << " " << c.a << " " << c.b;
        EXPECT_EQ(disc.gpr(2), c.isTrue ? 0u : 1u);
    }
}

struct ErrorCase {
    const char* text;
    Commands commands;
    // The first two cases expect 1, because reading a register that does not exist reports an
    // error and yet moves on to the next command. In the other cases the execution stays on the
    // faulting command at 0.
    std::size_t index;  // where the error leaves the execution
};

// The fault is in the first command of each case, so one step reaches it. GoTo 2 fails in a list
// of two because lines count from zero and the last one is 1. PSR 128 is one past the highest
// valid register number, and the compare that ends its list has nothing to run or skip.
TEST(TMJTracerExecutionTest, FaultsOfTheProgramAreExecutionErrors) {
    const ErrorCase cases[] = {
        {"Operand 1 is invalid.", {command(TMDOperationCompareEQ, psrOperand(200), false, 0, true), nop(), nop()}, 1},
        {"Operand 2 is invalid.", {command(TMDOperationMove, 0, false, psrOperand(128), false), nop()}, 1},
        {"The set operation operand1 is invalid.", {command(TMDOperationMove, 5000, true, 1, true), nop()}, 0},
        {"The set operation operand2 is invalid.", {command(TMDOperationSwap, 1, false, 5000, true), nop()}, 0},
        {"The set operation operand2 is zero.", {command(TMDOperationDiv, 0, false, 0, true), nop()}, 0},
        {"The compare operation has no following command.", {command(TMDOperationCompareEQ, 0, false, 0, true)}, 0},
        {"The current command is invalid.", {command(0x00100000, 1, false, 2, false), nop()}, 0},
        {"The line number is invalid.", {command(TMDOperationGoTo, 2, true), nop()}, 0},
        {"The command is not valid for a movie object.", {command(TMDOperationPopupMenuOff), nop()}, 0},
        {"A \u201cbreak\u201d command was executed.", {command(TMDOperationBreak), nop()}, 0},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        TMJTracerTestDisc disc("disc-simple", {c.commands});
        disc.startCycling();
        disc.step();
        EXPECT_EQ(disc.errorText(), c.text);
        EXPECT_EQ(disc.tracer().movieExecution()->currentCommandIndex(), c.index);
        // Comparing the whole list also proves that the error is reported once and not repeated.
        EXPECT_EQ(disc.recorder().eventsStartingWith("error"), std::vector<std::string>{std::string("error ") + c.text});
    }
}

TEST(TMJTracerExecutionTest, ABdjTitleCannotBeJumpedTo) {
    TMJTracerTestDisc disc("disc-simple", {{command(TMDOperationJumpTitle, 2, true), nop()}}, [](TMDContent& content) {
        // Titles are numbered from one but stored from index zero, so inserting at index 1 makes
        // the BD-J title number 2, the target of the jump. The edit has to be made by the disc's
        // setup callback, before the execution starts.
        content.indexFile()->insertObjectInTitlesAtIndex(TMDTitle::bdjTitleWithRootObject(&content), 1);
    });
    disc.startCycling();
    disc.step();
    EXPECT_EQ(disc.errorText(), "Title number 2 is BDJ interactive.");
    EXPECT_EQ(disc.tracer().movieExecution()->currentCommandIndex(), 0u);
}

TEST(TMJTracerExecutionTest, PlaylistCommandsAreRefusedInButtons) {
    TMBRef<TMDIGButton> button;
    // The button needs the disc's content to be created, so the callback makes it and hands it out
    // through the captured reference. The movie object holds just a Nop, which cannot be the
    // source of the error.
    TMJTracerTestDisc disc("disc-simple", {{nop()}}, [&](TMDContent& content) {
        button = TMDIGButton::buttonWithButtonID(1, &content);
        button->commandSet()->setCommands({command(TMDOperationPlayPlaylist, 0, true), nop()});
    });
    disc.startCycling();
    const auto execution = TMJTracerExecution::executionWithButton(button, disc.tracer());
    // Installing the button's execution by hand stands in for a menu activation. The next step
    // then runs the button's first command instead of the movie object's Nop, and the error is
    // read from that execution directly.
    disc.tracer().setButtonExecution(execution);
    disc.step();
    EXPECT_EQ(execution->currentExecutionError()->localizedDescription(), "The command is not valid for a button.");
}

TEST(TMJTracerExecutionTest, GoToTheCurrentLineRunsItAgain) {
    TMJTracerTestDisc disc("disc-simple", {{command(TMDOperationAdd, 0, false, 1, true), command(TMDOperationGoTo, 1, true), nop()}});
    disc.startCycling();
    // The first step adds 1 and moves to index 1. The other three run GoTo 1, which each time
    // lands on itself. GPR 0 stays at 1, which proves that the Add is not run again.
    disc.step(4);
    EXPECT_EQ(disc.gpr(0), 1u);
    EXPECT_EQ(disc.tracer().movieExecution()->currentCommandIndex(), 1u);
}

TEST(TMJTracerExecutionTest, JumpsAndCallsToMissingTargetsAreExecutionErrorsThatStay) {
    for (uint32_t operation : {TMDOperationJumpObject, TMDOperationCallObject, TMDOperationJumpTitle, TMDOperationCallTitle}) {
        SCOPED_TRACE(operation);
        // There is no movie object or title 9. The commands must fail before anything changes: the
        // owner and the index stay at 0, and a failed call leaves no suspended execution behind
        // that a later Resume could return to.
        TMJTracerTestDisc disc("disc-simple", {{command(operation, 9, true), nop()}, {nop()}});
        disc.startCycling();
        disc.step();
        EXPECT_EQ(disc.tracer().movieExecution()->ownerNumber(), 0u);
        EXPECT_EQ(disc.tracer().movieExecution()->currentCommandIndex(), 0u);
        EXPECT_FALSE(disc.tracer().suspendedExecution());
        // The text is the same as for an unreadable register in the fault table, but here the
        // execution does not move on.
        EXPECT_EQ(disc.errorText(), "Operand 1 is invalid.");
        EXPECT_EQ(disc.recorder().eventsStartingWith("error").size(), 1u);
    }
}

TEST(TMJTracerExecutionTest, ACalleeResumesItsCallerWithThePlaybackRegistersRestored) {
    TMJTracerTestDisc disc("disc-simple", {{moveImmediate(0, 1), command(TMDOperationCallObject, 2, true), moveImmediate(1, 7)},
                                           {nop()},
                                           {command(TMDOperationJumpTitle, 1, true)}},
                           [](TMDContent& content) {
                               // Title 1 runs a fourth movie object that resumes.
                               auto file = content.movieObjectFile();
                               // The disc is built with movie objects 0 to 2, so the new one goes
                               // in at index 3. It must be in the file before the title can be
                               // pointed at it on the next line.
                               file->insertObjectInMovieObjectsAtIndex(
                                   TMDMovieObject::movieObjectWithCommands({TMBMake<TMDCommand>(TMDOperationResume)}, false, false, false, &content), 3);
                               content.indexFile()->objectInTitlesAtIndex(0)->setMovieObject(file->objectInMovieObjectsAtIndex(3));
                           });
    disc.startCycling();
    disc.step(2);  // Move, Call object 2
    ASSERT_EQ(disc.tracer().movieExecution()->ownerNumber(), 2u);
    ASSERT_TRUE(disc.tracer().suspendedExecution());
    // PSR 36 keeps the caller's title number while the caller is suspended. The call came from
    // First Play, whose PSR 4 is 0xFFFF.
    EXPECT_EQ(disc.psr(36), 0xFFFFu);
    disc.step();  // Jump to title 1: clears the suspended execution
    EXPECT_FALSE(disc.tracer().suspendedExecution());
    EXPECT_EQ(disc.psr(4), 1u);
    // Staying in movie object 3 shows that the Resume did not fall back to the caller dropped by
    // the jump.
    disc.step();  // Resume without a suspended execution: nothing
    EXPECT_EQ(disc.tracer().movieExecution()->ownerNumber(), 3u);

    // Here the title is called, not jumped to, so the caller survives. The Resume in the third
    // movie object is reached through title 1, and returning must bring back owner 0 and the old
    // PSR 4.
    TMJTracerTestDisc resuming("disc-simple", {{moveImmediate(0, 1), command(TMDOperationCallTitle, 1, true), moveImmediate(1, 7)},
                                               {nop()},
                                               {command(TMDOperationResume)}});
    resuming.startCycling();
    resuming.step(2);
    EXPECT_EQ(resuming.psr(4), 1u);
    EXPECT_EQ(resuming.psr(36), 0xFFFFu);
    resuming.step();  // Resume
    EXPECT_EQ(resuming.tracer().movieExecution()->ownerNumber(), 0u);
    // The call had set PSR 4 to 1; the resume puts back the 0xFFFF saved in PSR 36.
    EXPECT_EQ(resuming.psr(4), 0xFFFFu);
    resuming.step(2);  // continues after the call
    // GPR 1 is written solely by the Move after the call, so 7 proves that the caller went on from
    // there and did not start again.
    EXPECT_EQ(resuming.gpr(1), 7u);
}

TEST(TMJTracerExecutionTest, SetStreamWritesOnlyValuesInRange) {
    // Audio 33 with the subtitle shown; then audio 2, subtitle 5 hidden, angle 3.
    TMJTracerTestDisc disc("disc-simple", {{command(TMDOperationSetStream, static_cast<int32_t>(0x80214000u), true, 0, true),
                                            command(TMDOperationSetStream, static_cast<int32_t>(0x80028005u), true, 0x8003, true),
                                            nop()}});
    disc.startCycling();
    disc.step();
    EXPECT_EQ(disc.psr(1), 0xFFu);
    EXPECT_EQ(disc.psr(2), 0x8FFF0FFFu);
    disc.step();
    EXPECT_EQ(disc.psr(1), 2u);
    // The low half 0x8005 carries number 5 without the display bit 0x4000, so bit 31 of PSR 2 is
    // cleared while 5 is stored. The angle works the same way: 0x8003 writes 3.
    EXPECT_EQ(disc.psr(2), 0x0FFF0005u);
    EXPECT_EQ(disc.psr(3), 3u);
}

// Play item IDs count repetitions: play item 0 repeated twice holds IDs 0-2.
void repeatFirstPlayitem(TMDContent& content) {
    content.objectInPlaylistsForKey(TMBValue(0u))->objectInPlayitemsAtIndex(0)->setRepeatCount(2);
}

// With three copies of item 0 taking IDs 0 to 2, item 1 starts at ID 3 and ID 5 is already past
// the end. A start by play item therefore takes an ID that counts copies, not an index into the
// playlist.
TEST(TMJTracerExecutionTest, StartOffsetsCountPlayitemRepetitions) {
    struct OffsetCase {
        const char* name;
        TMDCommandRef play;
        std::optional<uint32_t> playitemID;  // none: no playback starts
        uint32_t chapter;
    };
    const OffsetCase cases[] = {
        {"from start", command(TMDOperationPlayPlaylist, 0, true), 0, 0xFFFF},
        {"third copy of item 0", command(TMDOperationPlayPlaylistPlayitem, 0, true, 2, true), 2, 0xFFFF},
        {"item 1", command(TMDOperationPlayPlaylistPlayitem, 0, true, 3, true), 3, 0xFFFF},
        {"past the items", command(TMDOperationPlayPlaylistPlayitem, 0, true, 5, true), std::nullopt, 0},
        {"mark past the marks", command(TMDOperationPlayPlaylistPlaymark, 0, true, 5, true), std::nullopt, 0},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        TMJTracerTestDisc disc("disc-multi", {{c.play, nop()}}, repeatFirstPlayitem);
        disc.startCycling();
        disc.step();
        const auto playback = disc.tracer().movieExecution()->currentPlayback();
        ASSERT_EQ(playback != nullptr, c.playitemID.has_value());
        // A start that finds no target plays nothing, but the execution still moves on to the Nop.
        // The assertion above must come first, since the checks below dereference both the
        // playback and the expected ID.
        if (!playback) {
            EXPECT_EQ(disc.tracer().movieExecution()->currentCommandIndex(), 1u);
            continue;
        }
        EXPECT_EQ(disc.psr(7), *c.playitemID);
        EXPECT_EQ(disc.psr(5), c.chapter);
        EXPECT_EQ(playback->currentFramePlayitemID(), *c.playitemID);
        // Offset 0 means the first frame of that copy, so the playback must begin at the copy's
        // start and not at the start of the item's first copy.
        EXPECT_EQ(playback->currentFrameIndex(), playback->frameIndexWithOffset(0, *c.playitemID));
        EXPECT_EQ(playback->decoderInfos().size(), 5u);
    }
}

TEST(TMJTracerExecutionTest, AMarkStartsAtItsTimeOnTheFirstCopyOfItsItem) {
    TMJTracerTestDisc disc("disc-multi", {{command(TMDOperationPlayPlaylistPlaymark, 0, true, 2, true), nop()}, {nop()},
                                          {command(TMDOperationJumpTitle, 1, true)}},
                           repeatFirstPlayitem);
    const auto playlist = disc.content().objectInPlaylistsForKey(TMBValue(0u));
    const auto mark = playlist->objectInPlaymarksAtIndex(2);
    uint32_t firstID = 0;
    // Each earlier item takes repeatCount + 1 IDs. If the mark lies on item 1, the sum is 2 + 1 =
    // 3, the ID of that item's first copy.
    for (uint32_t i = 0; i < mark->playitemIndex(); ++i) firstID += playlist->objectInPlayitemsAtIndex(i)->repeatCount() + 1;
    disc.startCycling();
    disc.step();
    const auto playback = disc.tracer().movieExecution()->currentPlayback();
    ASSERT_TRUE(playback);
    EXPECT_EQ(disc.psr(7), firstID);
    EXPECT_EQ(disc.psr(5), 0xFFFFu);  // First Play has no chapters
    const auto item = playlist->objectInPlayitemsAtIndex(mark->playitemIndex());
    // Both times are in 45 kHz ticks, and their difference is how far into the item the mark lies.
    // At 24 frames per second, for example, 90000 ticks are 2 seconds or 48 frames; the cast drops
    // any part of a frame.
    const double seconds = (mark->playmarkTime45KHz() - item->inTime45KHz()) / 45000.0;
    const uint32_t frames = static_cast<uint32_t>(seconds * playback->currentFrameRate());
    EXPECT_EQ(playback->currentFrameIndex(), playback->frameIndexWithOffset(frames, firstID));
    // The list of mark times must agree with the place where playback started, so that a shown
    // mark and a jump to it land on the same frame.
    EXPECT_EQ(playback->allPlaymarkTimes()[2].first, playback->currentFrameIndex());
}

// Mark 0 exists in the list but its play item does not. The result is the same as for a mark past
// the end: no playback, and the execution moves on.
TEST(TMJTracerExecutionTest, AMarkOnAMissingPlayitemStartsNothing) {
    TMJTracerTestDisc disc("edge-blankpl", {{command(TMDOperationPlayPlaylistPlaymark, 1, true, 0, true), nop()}});
    disc.startCycling();
    disc.step();
    EXPECT_FALSE(disc.tracer().movieExecution()->currentPlayback());
    EXPECT_EQ(disc.tracer().movieExecution()->currentCommandIndex(), 1u);
}

TEST(TMJTracerExecutionTest, DeletingTheCurrentCommandMovesPastTheNearestEarlierOne) {
    TMJTracerTestDisc disc("disc-simple", {{moveImmediate(0, 1), moveImmediate(1, 2), moveImmediate(2, 3), moveImmediate(3, 4)}});
    disc.startCycling();
    disc.step(2);
    ASSERT_EQ(disc.tracer().movieExecution()->currentCommandIndex(), 2u);
    const TMBRef<TMDCommandSet> commands = disc.tracer().movieExecution()->commandSet();
    TMBTransactionRootObject* root = commands->mutableRootObject();
    root->beginTransaction();
    // The higher index goes first, because removing command 1 would shift command 2 down to its
    // place. What is left is the Move to GPR 0 and the Move to GPR 3.
    static_cast<TMDCommandSet*>(commands->mutableSelf())->removeObjectFromCommandsAtIndex(2);
    static_cast<TMDCommandSet*>(commands->mutableSelf())->removeObjectFromCommandsAtIndex(1);
    root->endTransactionWithUndoAction("");
    // The current command and the one before it are gone, so the nearest survivor is command 0,
    // which has already run. The execution goes on after it with the Move to GPR 3, and GPR 2
    // stays 0 because its Move was deleted before it ran.
    disc.step();
    EXPECT_EQ(disc.gpr(3), 4u);
    EXPECT_EQ(disc.gpr(2), 0u);
}

}  // namespace
