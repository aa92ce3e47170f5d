#pragma once
// The playback of one playlist started by a movie execution, without pictures: the playlist laid out
// as one sequence of frames (play items with their repetitions and stills), the position in it and
// its marks, and the interactive graphics menu of the play item shown (stream, epoch, page, button
// states, pop-up) with the remote-control user operations that move, activate and pop it up.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "TMBRef.h"
#include "TMDIGEpoch.h"
#include "TMDIGPage.h"
#include "TMDIGStream.h"
#include "TMDPlaylistFile.h"
#include "TMJTracerButtonState.h"
#include "TMJTracerDecoderInfo.h"

class TMJTracer;

class TMJTracerPlayback {
public:
    static constexpr uint32_t notFound = 0x7FFFFFFF;
    enum UserOperation : uint32_t { noOperation = 0, left = 1, right = 2, up = 3, down = 4, enter = 5, popup = 6, topMenu = 7 };

    // The playback of the playlist of PSR 6; none when a part of it cannot be used.
    static std::shared_ptr<TMJTracerPlayback> playbackWithTracer(TMJTracer& tracer);

    const TMBRef<TMDPlaylistFile>& playlist() const { return playlist_; }
    const std::vector<TMJTracerDecoderInfo>& decoderInfos() const { return decoderInfos_; }
    uint32_t currentFrameIndex() const { return currentFrameIndex_; }
    uint32_t endingFrameIndex() const { return endingFrameIndex_; }
    uint32_t lastFrameIndex() const { return endingFrameIndex_ == 0 ? 0 : endingFrameIndex_ - 1; }
    bool isStillAtEnd() const { return isStillAtEnd_; }
    double currentStillTime() const { return currentStillTime_; }
    uint32_t currentFramePlayitemID() const { return currentItem_; }
    // The shown clip frame of the current item, or none.
    std::optional<uint32_t> currentClipFrameIndex() const { return currentClipFrame_; }
    double currentFrameRate() const;
    double currentFrameInterval() const { return 1.0 / currentFrameRate(); }
    uint32_t currentFrameClipNumber() const;
    // Positions on a frame (clamped to the last one).
    void setCurrentFrameIndex(uint32_t frameIndex);
    // The first frame after the current play item repetition (the ending frame for the last one).
    uint32_t frameIndexAfterCurrentPlayitem() const;
    // Offset frames plus the frames of all play item IDs before the given one.
    uint32_t frameIndexWithOffset(uint32_t offsetFrames, uint32_t playitemID) const;
    // For each mark: its frame index (0x7FFFFFFF when its time lies outside its item) and its time in
    // seconds from the start of the playlist.
    std::vector<std::pair<uint32_t, double>> allPlaymarkTimes() const;
    bool isPlayingAudio() const { return isPlayingAudio_; }
    void setIsPlayingAudio(bool state) { isPlayingAudio_ = state; }

    // Menu state.
    bool isMenuOn() const { return isMenuOn_; }
    // A menu is shown, or a pop-up menu is there to be popped up.
    bool isMenuAvailable() const { return isMenuOn_ || (isMenuPopup_ && currentClipNumber_ != notFound); }
    bool isMenuPopup() const { return isMenuPopup_; }
    bool isMenuSynchronized() const { return isMenuSynchronized_; }
    uint32_t currentClipNumber() const { return currentClipNumber_; }
    uint32_t currentEpochIndex() const { return currentEpochIndex_; }
    uint32_t currentPageIndex() const { return currentPageIndex_; }
    uint32_t currentGroupIndex() const { return currentGroupIndex_; }
    const std::vector<TMJTracerButtonState>& currentButtonStates() const { return currentButtonStates_; }
    std::optional<TMJTracerButtonState> currentButtonState() const;
    TMBRef<TMDIGStream> currentMenu() const;
    TMBRef<TMDIGEpoch> currentEpoch() const;
    TMBRef<TMDIGPage> currentPage() const { return pageForPageIndex(currentPageIndex_); }
    void setIsMenuOn(bool state);
    bool isValidPageIndex(uint32_t pageIndex) const;
    bool isValidButtonIDForPageIndex(uint32_t buttonID, uint32_t pageIndex) const;
    bool isValidIgStreamNumber(uint32_t number) const;
    TMBRef<TMDIGPage> pageForPageIndex(uint32_t pageIndex) const;
    void changeIgPlaybackCondition();
    void changePagePlaybackCondition();
    void changeButtonPlaybackCondition();
    void changePageButtonCondition();
    void changeSelectedButtonToActivated();

    // Time-outs. A multiplexed menu's composition ends interaction (activating the page's time-out
    // button) and display at frames of its stream; a pop-up menu left alone for the epoch's user
    // time-out (90 kHz ticks on the tracer's clock) goes off. Checked once per cycle.
    void changeTimeoutCondition();
    // A time-out will change the shown menu if the user does nothing.
    bool isMenuTimeoutPending() const;
    // The frame of the menu's stream (its own frame rate, from PTS 0) shown now; none without a menu
    // or a shown clip frame.
    std::optional<uint32_t> currentMenuFrameIndex() const;

    // User operations.
    uint32_t pendingUO() const { return pendingUO_; }
    void setPendingUO(uint32_t userOperation) { pendingUO_ = userOperation; }
    // Handles the pending operation (once per cycle); it stays pending while a button execution runs.
    void changeUOCondition();
    // The page's user-operation mask bits (the 32 most significant of its 64-bit mask).
    uint32_t currentPageMask() const;

    TMJTracerPlayback(TMJTracer& tracer, TMBRef<TMDPlaylistFile> playlist);

private:
    bool build();
    const TMJTracerDecoderInfo* currentDecoderInfo() const;
    void turnMenuOff();
    void setUpMenu(uint32_t clipNumber, bool isSynchronized);
    std::optional<std::pair<uint32_t, bool>> menuClipOfItem(const TMDPlayitem& playitem, uint32_t clipNumber);
    bool executePendingSelectButtonWithButton(const TMBRef<TMDIGButton>& button);
    bool executePendingUO(uint32_t userOperation, uint32_t mask);
    void reportMenuState();
    void reportChapter();
    // The multiplexed epoch's time-out frames (start + length), none when it has none.
    std::optional<uint32_t> multiplexedTimeoutFrame(uint32_t length) const;
    void activateTimeoutButton();
    void restartUserTimeout();
    void expandMarks();

    TMJTracer& tracer_;
    TMBRef<TMDPlaylistFile> playlist_;
    std::vector<TMJTracerDecoderInfo> decoderInfos_;
    std::vector<uint32_t> firstPlayitemIDs_;  // per play item of the list: its first play item ID
    std::vector<uint32_t> chapterMarkFrames_;
    uint32_t currentFrameIndex_ = 0;
    uint32_t endingFrameIndex_ = 0;
    bool isStillAtEnd_ = false;
    uint32_t currentItem_ = notFound;
    std::optional<uint32_t> currentClipFrame_;
    double currentStillTime_ = 0;
    bool isPlayingAudio_ = false;
    uint32_t pendingUO_ = noOperation;
    uint32_t currentClipNumber_ = notFound, currentEpochIndex_ = notFound, currentUpdateNumber_ = notFound,
             currentPageIndex_ = notFound, currentGroupIndex_ = notFound;
    std::vector<TMJTracerButtonState> currentButtonStates_;
    bool isMenuSynchronized_ = false, isMenuPopup_ = false, isMenuOn_ = false;
    bool isInteractionOver_ = false;
    double userTimeoutStart_ = 0;
    // What the observer was last told about the menu: clip, page, button, popup; none when off.
    std::optional<std::tuple<uint32_t, uint32_t, uint32_t, bool>> reportedMenu_;
    uint32_t reportedChapter_ = notFound;
};
