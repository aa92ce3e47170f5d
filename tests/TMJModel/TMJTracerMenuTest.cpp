// The menu state machine of a playback on the authored menu clip: the pop-up model bit, page entry
// with the default button, moving the selection, activation running the button's commands, masks,
// time-outs.
#include <gtest/gtest.h>

#include <functional>

#include "MenuDiscFixture.h"
#include "TMDClipInfoFile.h"
#include "TMDIGEpoch.h"
#include "TMDIGPage.h"
#include "TMJModelTestSupport.h"
#include "TMJTracerPlayback.h"
#include "TMJTracerTestDisc.h"

namespace {

// The fixture starts each test with the menu disc already playing. Unlike tests that step command
// by command, it lets the tracer execute on its own and moves time forward by running the test
// clock.
class TMJTracerMenuTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(writeTracedMenuDisc(folder / "menu"));
        disc = std::make_unique<TMJTracerTestDisc>((folder / "menu").string());
        ASSERT_TRUE(disc->isOpen());
        disc->startCycling();
        disc->tracer().executeCommands(true);
        runUntilPlaying();
    }
    void runUntilPlaying() {
        // The limit of 1000 turns a playback that does not start into a failing test instead of an
        // endless loop.
        for (int i = 0; i < 1000 && !disc->tracer().movieExecutionPlayback(); ++i) disc->clock().runOnce();
    }
    // The playback must exist when this is called. It is looked up each time because a button or a
    // title change can end it.
    TMJTracerPlayback& playback() { return *disc->tracer().movieExecutionPlayback(); }
    // Sends the operation and runs until the playback has taken it and button commands have run.
    void send(uint32_t userOperation) {
        disc->tracer().sendUserOperation(userOperation);
        for (int i = 0; i < 1000; ++i) {
            // The operation counts as done when nothing is pending and no button commands are
            // running. A playback that has gone, as after the top menu key, counts as having taken
            // it. The check comes before the clock runs, so a key settled at once costs no time.
            const auto shown = disc->tracer().movieExecutionPlayback();
            if ((!shown || shown->pendingUO() == 0) && !disc->tracer().buttonExecution()) break;
            disc->clock().runOnce();
        }
    }

    // Changes the shown menu's epoch and page in a transaction.
    void editMenu(const std::function<void(TMDIGEpoch&, TMDIGPage&)>& edit) {
        // The reference keeps the epoch alive while it is edited. Changes go through mutableSelf
        // inside the transaction, and the page handed to the edit is page 0.
        const TMBRef<TMDIGEpoch> epoch = playback().currentEpoch();
        TMBTransactionRootObject* root = epoch->mutableRootObject();
        root->beginTransaction();
        edit(*static_cast<TMDIGEpoch*>(epoch->mutableSelf()),
             *static_cast<TMDIGPage*>(epoch->objectInPagesAtIndex(0)->mutableSelf()));
        root->endTransactionWithUndoAction("");
    }
    // Makes the menu a multiplexed always-shown one whose interaction and display end the given numbers
    // of frames from now, and sets it up again as a new play item would.
    void makeMultiplexedMenu(uint32_t interactionFrames, uint32_t displayFrames, uint32_t timeoutButtonID) {
        // The menu must already have a frame index, as value() throws without one. Taking it as
        // the in-time makes both lengths count from the present frame.
        const uint32_t now = playback().currentMenuFrameIndex().value();
        editMenu([&](TMDIGEpoch& epoch, TMDIGPage& page) {
            epoch.setMenuType(TMDIGEpoch::multiplexedMenu);
            // A zero model byte clears the pop-up bit, so the menu shows without a key.
            epoch.setCompositionModelByte(0);
            epoch.setInStreamTimeIndex(now);
            epoch.setInteractionTimeLength(interactionFrames);
            epoch.setDisplayTimeLength(displayFrames);
            // 0xFFFF stands for no time-out button, and the flag is then switched off.
            page.setShouldTimeoutActivateButton(timeoutButtonID != 0xFFFF);
            page.setTimeoutActivatedButtonID(timeoutButtonID);
        });
        playback().changeIgPlaybackCondition();
    }
    // Runs the clock until the shown menu frame has passed the given number of frames from now.
    void runFrames(uint32_t frames) {
        const uint32_t target = playback().currentMenuFrameIndex().value() + frames;
        // The playback or its menu frame can vanish on the way, for instance at the end of the
        // display time. Both are tested before the frame is read, and either one ends the loop
        // early.
        for (int i = 0; i < 100000 && disc->tracer().movieExecutionPlayback() && playback().currentMenuFrameIndex() &&
                        *playback().currentMenuFrameIndex() < target;
             ++i)
            disc->clock().runOnce();
    }

    // The folder is declared before the disc, so the disc is destroyed first and is not left open
    // on a folder that has gone.
    ScratchFolder folder{"tracer-menu"};
    std::unique_ptr<TMJTracerTestDisc> disc;
};

TEST_F(TMJTracerMenuTest, AMultiplexedMenuWithThePopUpBitStartsOffAndPopsUpOnTheDefaultButton) {
    ASSERT_TRUE(disc->tracer().movieExecutionPlayback());
    EXPECT_TRUE(playback().isMenuPopup());
    EXPECT_FALSE(playback().isMenuOn());
    EXPECT_EQ(playback().currentClipNumber(), 1u);
    EXPECT_EQ(disc->psr(0), 1u);
    send(TMJTracerPlayback::popup);
    EXPECT_TRUE(playback().isMenuOn());
    EXPECT_EQ(disc->psr(11), 0u);
    EXPECT_EQ(disc->psr(10), 0u);
    ASSERT_EQ(playback().currentButtonStates().size(), 3u);
    EXPECT_EQ(playback().currentButtonState()->state(), TMJButtonStateKind::selected);
    // The last number of the event is the selected button. The second pop-up key below switches
    // the same menu off again, so the key is a toggle.
    EXPECT_EQ(disc->recorder().eventsStartingWith("menu"), std::vector<std::string>{"menu 1 0 0 popup"});
    send(TMJTracerPlayback::popup);
    EXPECT_FALSE(playback().isMenuOn());
    EXPECT_EQ(disc->recorder().eventsStartingWith("menuOff").size(), 1u);
}

TEST_F(TMJTracerMenuTest, DownMovesTheSelectionToTheNeighbourAndWrapsAround) {
    send(TMJTracerPlayback::popup);
    // Button 0 is the default, so three downs visit 1 and 2 and then wrap to 0. After each one the
    // old button must be back to enabled and no second one selected.
    const uint32_t expected[] = {1, 2, 0};
    for (uint32_t button : expected) {
        send(TMJTracerPlayback::down);
        EXPECT_EQ(disc->psr(10), button);
        const auto states = playback().currentButtonStates();
        for (std::size_t group = 0; group < states.size(); ++group)
            EXPECT_EQ(states[group].state(), states[group].button()->buttonID() == button ? TMJButtonStateKind::selected
                                                                                           : TMJButtonStateKind::enabled);
    }
    send(TMJTracerPlayback::left);  // left points at the button itself: nothing moves
    EXPECT_EQ(disc->recorder().events.back(), "key 1 refused");
}

TEST_F(TMJTracerMenuTest, EnterRunsTheSelectedButtonsCommands) {
    send(TMJTracerPlayback::popup);
    send(TMJTracerPlayback::down);
    send(TMJTracerPlayback::down);
    disc->recorder().events.clear();
    send(TMJTracerPlayback::enter);
    // Button events read as button ID and command index, and each register change follows the
    // command that made it. The jump shows as PSR 4 going from 1 to 2 before the title event.
    const std::vector<std::string> expected{"key 5 accepted", "button 2:0", "register GPR 1 0->1", "button 2:1", "register PSR 4 1->2",
                                            "title 2"};
    // More events may follow once title 2 runs, so just the first six are compared. The size check
    // keeps the range below inside the list.
    ASSERT_GE(disc->recorder().events.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(disc->recorder().events.begin(), disc->recorder().events.begin() + 6), expected);
}

TEST_F(TMJTracerMenuTest, PlaylistCommandsOfAButtonAreRefused) {
    send(TMJTracerPlayback::popup);
    disc->tracer().sendUserOperation(TMJTracerPlayback::enter);
    // Button 0 is still selected and its commands start a playlist. The clock runs for one second
    // here, so the test does not depend on the failed button execution coming to an end, as send()
    // would.
    disc->runUntil(disc->clock().now() + 1);
    EXPECT_EQ(disc->recorder().eventsStartingWith("error"), std::vector<std::string>{"error The command is not valid for a button."});
}

TEST_F(TMJTracerMenuTest, APageMaskBlocksEnterAndTheOperationIsCleared) {
    send(TMJTracerPlayback::popup);
    const TMBRef<TMDIGPage> page = playback().currentPage();
    TMBTransactionRootObject* root = page->mutableRootObject();
    root->beginTransaction();
    // The shifted value is bit 43 of the mask, which blocks enter. The operand has to be 64 bits
    // wide, since 0x800 shifted by 32 does not fit in 32.
    static_cast<TMDIGPage*>(page->mutableSelf())->setUserOpMask(uint64_t{0x800} << 32);
    root->endTransactionWithUndoAction("");
    send(TMJTracerPlayback::enter);
    // A refused key must not stay pending, or it could act later when the mask no longer applies.
    EXPECT_EQ(playback().pendingUO(), 0u);
    EXPECT_FALSE(disc->tracer().buttonExecution());
    EXPECT_EQ(disc->recorder().events.back(), "key 5 refused");
}

TEST_F(TMJTracerMenuTest, TheTopMenuKeyRunsTheTopMenuTitle) {
    send(TMJTracerPlayback::topMenu);
    EXPECT_EQ(disc->psr(4), 0u);
    EXPECT_EQ(disc->tracer().movieExecution()->ownerNumber(), 1u);
    EXPECT_FALSE(disc->tracer().movieExecutionPlayback());
    // Movie object 0 resumes: it waits as the suspended execution with its playback.
    ASSERT_TRUE(disc->tracer().suspendedExecution());
    EXPECT_TRUE(disc->tracer().suspendedExecutionPlayback());
    // PSR 36 holds title 1, which was playing when the key came, while PSR 4 has already changed
    // to 0.
    EXPECT_EQ(disc->psr(36), 1u);
}

TEST_F(TMJTracerMenuTest, APopUpMenuLeftAloneForItsUserTimeoutGoesOffAndEachKeyRestartsIt) {
    // Page times are in 90 kHz ticks, so this is a time-out of 2 seconds.
    editMenu([](TMDIGEpoch& epoch, TMDIGPage&) { epoch.setPageTimeLength(2 * 90000); });
    send(TMJTracerPlayback::popup);
    EXPECT_TRUE(playback().isMenuTimeoutPending());
    const double shown = disc->clock().now();
    disc->runUntil(shown + 1.5);
    send(TMJTracerPlayback::down);
    // Without a restart the menu would have gone at 2.0 s. The key at 1.5 s moves the end to 3.5
    // s, so the menu is still on at 3.0 s and off at 3.7 s.
    disc->runUntil(shown + 3.0);
    EXPECT_TRUE(playback().isMenuOn()) << "the key at 1.5 s restarted the time-out";
    disc->runUntil(shown + 3.7);
    EXPECT_FALSE(playback().isMenuOn());
    EXPECT_FALSE(playback().isMenuTimeoutPending());
    EXPECT_EQ(disc->recorder().events.back(), "menuOff");
}

TEST_F(TMJTracerMenuTest, AMultiplexedMenuActivatesItsTimeoutButtonWhenInteractionEnds) {
    // Interaction ends after 24 frames and display after 96, so running 30 frames lies between the
    // two and shows the effect of the first alone.
    makeMultiplexedMenu(24, 96, 2);
    ASSERT_TRUE(playback().isMenuOn());
    EXPECT_TRUE(playback().isMenuTimeoutPending());
    disc->recorder().events.clear();
    runFrames(30);
    // The time-out first selects button 2, although button 0 was selected, and then runs its
    // commands. No key event comes before them.
    const std::vector<std::string> expected{"register PSR 10 0->2", "menu 1 0 2", "button 2:0", "register GPR 1 0->1"};
    ASSERT_GE(disc->recorder().events.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(disc->recorder().events.begin(), disc->recorder().events.begin() + 4), expected);
}

TEST_F(TMJTracerMenuTest, AfterInteractionEndsKeysAreRefusedAndTheMenuGoesAtDisplayEnd) {
    makeMultiplexedMenu(24, 96, 0xFFFF);
    send(TMJTracerPlayback::down);
    EXPECT_EQ(disc->psr(10), 1u);
    // Interaction is over but the menu stays visible, and with no time-out button nothing is
    // activated. The next down is refused and leaves the selection at button 1.
    runFrames(30);
    EXPECT_TRUE(playback().isMenuOn());
    EXPECT_FALSE(disc->tracer().buttonExecution());
    send(TMJTracerPlayback::down);
    EXPECT_EQ(disc->recorder().events.back(), "key 4 refused");
    EXPECT_EQ(disc->psr(10), 1u);
    // These frames come on top of the 30, so at least 100 frames have been asked for, past the
    // display end at 96.
    runFrames(70);
    EXPECT_FALSE(playback().isMenuOn());
    EXPECT_FALSE(playback().isMenuTimeoutPending());
}

}  // namespace
