#pragma once
// The playback of one playlist started by a movie execution, without pictures: the playlist laid out
// as one sequence of frames (play items with their repetitions and stills), the position in it and
// its marks, and the interactive graphics menu of the play item shown (stream, epoch, page, button
// states, pop-up) with the remote-control user operations that move, activate and pop it up.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "TMBRef.h"
#include "TMDIGEpoch.h"
#include "TMDIGPage.h"
#include "TMDIGStream.h"
#include "TMDPlaylistFile.h"
#include "TMJTracerButtonState.h"
#include "TMJTracerDecoder.h"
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
    void setIsPlayingAudio(bool state);

    // Pictures (while the tracer shows pictures): the decoded picture of the current frame, or null;
    // its packet number counted over the clips in play order (0x7FFFFFFF without a picture); whether
    // the current item's decoder failed.
    const std::shared_ptr<const TMJTracerDemuxerImageRep>& currentFrameImageRep() const { return currentFrameImageRep_; }
    uint64_t currentFramePacketNumber() const { return currentFramePacketNumber_; }
    bool currentFrameError() const;
    // Asks the decoder for the current frame and waits until its picture is there; false when it
    // cannot be decoded.
    bool waitForCurrentFrameImageRep();
    // The frame at a time in seconds from the start of the playlist; none past its end.
    std::optional<uint32_t> frameIndexAtTime(double seconds) const;
    // The current picture with the menu's button states drawn over it, at the decoders' output size.
    bool composeCurrentFrame(TMDGraphicsRenderer::Picture* picture) const;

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
    ~TMJTracerPlayback();
    TMJTracerPlayback(const TMJTracerPlayback&) = delete;
    TMJTracerPlayback& operator=(const TMJTracerPlayback&) = delete;

private:
    bool build();
    // The decoder of the current item's clip, made on first use; null when it cannot be set up.
    TMJTracerDecoder* currentDecoder();
    const TMJTracerDecoder* currentDecoderIfMade() const;
    void requestCurrentFrameImageRep(bool wait);
    uint64_t packetNumberBase() const;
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
    std::map<uint32_t, std::shared_ptr<TMJTracerDecoder>> decoders_;  // by clip number, each retained once
    std::map<uint32_t, bool> failedDecoders_;                          // clips whose decoder cannot be set up
    std::shared_ptr<const TMJTracerDemuxerImageRep> currentFrameImageRep_;
    uint64_t currentFramePacketNumber_ = notFound;
    std::optional<std::pair<uint32_t, uint32_t>> shownFrame_;  // item and clip frame of the current picture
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
