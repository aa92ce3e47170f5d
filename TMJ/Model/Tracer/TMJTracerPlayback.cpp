/*
 * Lays a playlist's play items end to end on one frame axis, keeps the current position on it, and
 * runs the menu that belongs to the item at that position. Once playbackWithTracer has built the
 * item list, setCurrentFrameIndex drives the rest: it finds the item and clip frame, sets up the
 * menu when the item changes, requests the picture and reports the chapter. Registers 10 and 11
 * hold the menu's button and page; the button states are derived from them, so registers are
 * written first. Keys and time-outs go through the same methods, and an activated button hands its
 * commands to the tracer.
 */
#include "TMJTracerPlayback.h"

#include <algorithm>
#include <cmath>

#include "TMBFailure.h"
#include "TMBSourceVolume.h"
#include "TMDClipInfoFile.h"
#include "TMDClipVideoStream.h"
#include "TMDContent.h"
#include "TMDContentReader.h"
#include "TMDIGButtonGroup.h"
#include "TMDIGUpdate.h"
#include "TMDPlayitem.h"
#include "TMDPlayitemClip.h"
#include "TMDPlaymark.h"
#include "TMDSubPlayitem.h"
#include "TMDSubpath.h"
#include "TMBSourceFile.h"
#include "TMDClipAudioStream.h"
#include "TMDPlayitemAudioStream.h"
#include "TMJTracer.h"
#include "TMJTracerFrameComposer.h"
#include "TMJTracerObserver.h"

namespace {
// Goes into register 10 when a page has neither a default selected button nor an enabled one.
constexpr uint32_t noButton = 0xFFFF;
constexpr uint32_t chapterMarkType = 1;
constexpr uint32_t mainClipEntry = 1;
constexpr uint32_t subpathEntry = 2;
constexpr uint32_t asynchronousSubpath = 3;
constexpr uint32_t synchronousSubpath = 5;
constexpr uint8_t popUpModelBit = 0x40;

// The item's first primary video stream as the clip information describes it.
TMBRef<TMDClipVideoStream> videoStreamOfItem(const TMDPlayitem& item, const TMDClipInfoFile& clipInfo) {
    // Null here makes build() refuse the whole playlist, since the frame axis needs the video's
    // timing.
    if (item.countOfVideo1Streams() == 0) return nullptr;
    const uint32_t pid = item.objectInVideo1StreamsAtIndex(0)->streamPid();
    return TMBCast<TMDClipVideoStream>(clipInfo.objectInClipStreamsForKey(TMBValue(pid)));
}

// Whether an epoch's menu pops up: its type says so, or a multiplexed menu's kept model byte does.
bool isPopupEpoch(const TMDIGEpoch& epoch) {
    return epoch.menuType() == TMDIGEpoch::popUpMenu ||
           (epoch.menuType() == TMDIGEpoch::multiplexedMenu && (epoch.compositionModelByte() & popUpModelBit) != 0);
}
}  // namespace

// Nothing here can fail; build() does the work that can. The tracer is held by reference and must
// outlive the playback.
TMJTracerPlayback::TMJTracerPlayback(TMJTracer& tracer, TMBRef<TMDPlaylistFile> playlist)
    : tracer_(tracer), playlist_(std::move(playlist)) {}

// Matches the one retainResources() call that currentDecoder() makes when it puts a decoder into
// the map.
TMJTracerPlayback::~TMJTracerPlayback() {
    for (auto& [clipNumber, decoder] : decoders_) decoder->releaseResources();
}

// Register 6 names the playlist. A number without a playlist raises a failure, while a playlist
// whose items cannot be laid out gives null, so a caller has to expect both.
std::shared_ptr<TMJTracerPlayback> TMJTracerPlayback::playbackWithTracer(TMJTracer& tracer) {
    const uint32_t number = static_cast<uint32_t>(tracer.registers().valueForPsrID(6));
    TMBRef<TMDPlaylistFile> playlist = tracer.playlistForPlaylistNumber(number);
    if (!playlist) TMB_FAIL("TMJTracer", "playlistForPlaylistNumber:", "Invalid playlist ID");
    auto playback = std::make_shared<TMJTracerPlayback>(tracer, playlist);
    if (!playback->build()) return nullptr;
    return playback;
}

// Makes one decoder info for each pass of each item. It stops at the first item it cannot describe
// and leaves the lists half filled, so after false the object must be dropped, as
// playbackWithTracer does.
bool TMJTracerPlayback::build() {
    for (std::size_t i = 0; i < playlist_->countOfPlayitems(); ++i) {
        const TMBRef<TMDPlayitem> item = playlist_->objectInPlayitemsAtIndex(i);
        // Only the first angle is followed; an item without angles ends the build.
        const TMBRef<TMDPlayitemClip> clip = item->countOfAngles() > 0 ? item->objectInAnglesAtIndex(0) : nullptr;
        if (!clip) return false;
        const TMBRef<TMDClipInfoFile> clipInfo = tracer_.clipInfoForClipNumber(clip->clipNumber());
        if (!clipInfo) return false;
        const TMBRef<TMDClipVideoStream> video = videoStreamOfItem(*item, *clipInfo);
        if (!video) return false;
        // The stream file is required only when there is a source volume; without one the clip
        // information alone is enough to lay out the items.
        if (tracer_.sourceVolume() && !tracer_.streamFileForClipNumber(clip->clipNumber())) return false;
        const std::optional<TMJTracerClipTiming> timing = TMJTracerClipTiming::timingWithClipInfo(*clipInfo, *video, clip->stcID());
        if (!timing) return false;
        // Taken before the passes are added, so entry k is the ID of item k's first pass. Repeat
        // counts of 0, 2 and 0 give the first IDs 0, 1 and 4.
        firstPlayitemIDs_.push_back(static_cast<uint32_t>(decoderInfos_.size()));
        // A repeat count of 2 gives three passes. The 64-bit counter can step past even the
        // largest 32-bit count, so the <= test does come to an end.
        for (uint64_t repetition = 0; repetition <= item->repeatCount(); ++repetition) {
            std::optional<TMJTracerDecoderInfo> info = TMJTracerDecoderInfo::decoderInfo(*timing, item, clip->clipNumber());
            if (!info) return false;
            // Added in 64 bits and held at 0xFFFFFFFF, because a long still could otherwise wrap
            // the total round to a small number.
            const uint64_t ending = uint64_t{endingFrameIndex_} + info->totalFrameCount();
            endingFrameIndex_ = static_cast<uint32_t>(std::min<uint64_t>(ending, 0xFFFFFFFFu));
            // Overwritten on each pass, so what remains after the loop describes the last item
            // alone.
            isStillAtEnd_ = info->isInfiniteStill();
            decoderInfos_.push_back(std::move(*info));
        }
    }
    if (decoderInfos_.empty()) return false;
    expandMarks();
    return true;
}

// Works because allPlaymarkTimes() returns one entry per mark, unusable ones included, so index i
// means the same mark in both lists.
void TMJTracerPlayback::expandMarks() {
    const auto times = allPlaymarkTimes();
    for (std::size_t i = 0; i < times.size(); ++i)
        if (playlist_->objectInPlaymarksAtIndex(i)->playmarkType() == chapterMarkType && times[i].first != notFound)
            chapterMarkFrames_.push_back(times[i].first);
    // reportChapter() searches this list by halving and numbers chapters by their place in it, so
    // it has to be in ascending order.
    std::sort(chapterMarkFrames_.begin(), chapterMarkFrames_.end());
}

// Gives each mark its frame index and its seconds from the playlist's start. A mark in a repeated
// item is placed in the first pass only.
std::vector<std::pair<uint32_t, double>> TMJTracerPlayback::allPlaymarkTimes() const {
    std::vector<std::pair<uint32_t, double>> times;
    for (std::size_t m = 0; m < playlist_->countOfPlaymarks(); ++m) {
        const TMBRef<TMDPlaymark> mark = playlist_->objectInPlaymarksAtIndex(m);
        const uint32_t k = mark->playitemIndex();
        // The placeholder keeps the result parallel to the playlist's marks; skipping the entry
        // would shift all later ones.
        if (k >= firstPlayitemIDs_.size()) {
            times.emplace_back(notFound, 0.0);
            continue;
        }
        const uint32_t firstID = firstPlayitemIDs_[k];
        double seconds = 0;
        uint64_t frames = 0;
        // Seconds are summed item by item because each item is divided by its own frame rate.
        for (uint32_t id = 0; id < firstID; ++id) {
            frames += decoderInfos_[id].totalFrameCount();
            seconds += static_cast<double>(decoderInfos_[id].totalFrameCount()) / decoderInfos_[id].timing().frameRate();
        }
        const TMDPlayitem& item = *decoderInfos_[firstID].playitem();
        const uint32_t time = mark->playmarkTime45KHz();
        // Both ends of the item count as inside. A mark outside gets no frame, but keeps the
        // seconds at which its item starts.
        if (time < item.inTime45KHz() || time > item.outTime45KHz()) {
            times.emplace_back(notFound, seconds);
            continue;
        }
        // With an in time of 90000 and a mark at 180000 this is 90000 / 45000 = 2 seconds, which
        // at 24 frames per second is 48 frames into the item.
        const double into = static_cast<double>(time - item.inTime45KHz()) / 45000.0;
        const double rate = decoderInfos_[firstID].timing().frameRate();
        // Cutting off the fraction picks the frame on screen at that moment. A position too large
        // for the index becomes notFound, which expandMarks() leaves out.
        times.emplace_back(static_cast<uint32_t>(std::min<uint64_t>(frames + static_cast<uint64_t>(std::trunc(rate * into)), notFound)),
                           seconds + into);
    }
    return times;
}

// Null when the position lies in no item; the other methods take that as the sign that there is
// nothing to show.
const TMJTracerDecoderInfo* TMJTracerPlayback::currentDecoderInfo() const {
    return currentItem_ < decoderInfos_.size() ? &decoderInfos_[currentItem_] : nullptr;
}

double TMJTracerPlayback::currentFrameRate() const {
    const TMJTracerDecoderInfo* info = currentDecoderInfo();
    return info ? info->timing().frameRate() : 24.0;
}

uint32_t TMJTracerPlayback::currentFrameClipNumber() const {
    const TMJTracerDecoderInfo* info = currentDecoderInfo();
    return info ? info->clipNumber() : notFound;
}

// The ID counts passes, not playlist items. With passes of 100 and 50 frames, offset 10 in ID 2
// gives 160; an ID beyond the end adds up all passes.
uint32_t TMJTracerPlayback::frameIndexWithOffset(uint32_t offsetFrames, uint32_t playitemID) const {
    uint64_t index = offsetFrames;
    for (uint32_t id = 0; id < playitemID && id < decoderInfos_.size(); ++id) index += decoderInfos_[id].totalFrameCount();
    return static_cast<uint32_t>(std::min<uint64_t>(index, 0xFFFFFFFFu));
}

uint32_t TMJTracerPlayback::frameIndexAfterCurrentPlayitem() const {
    if (!currentDecoderInfo()) return endingFrameIndex_;
    return frameIndexWithOffset(0, currentItem_ + 1);
}

// The position fields are all set before the observer, the menu and the picture are dealt with,
// because those read the current item and clip frame. Keep that order when adding a step.
void TMJTracerPlayback::setCurrentFrameIndex(uint32_t frameIndex) {
    frameIndex = std::min(frameIndex, lastFrameIndex());
    uint64_t remaining = frameIndex;
    uint32_t item = notFound;
    // Takes whole passes off until the rest fits into one. With passes of 100 and 50 frames, frame
    // 120 ends in ID 1 with 20 remaining.
    for (uint32_t id = 0; id < decoderInfos_.size(); ++id) {
        if (remaining < decoderInfos_[id].totalFrameCount()) {
            item = id;
            break;
        }
        remaining -= decoderInfos_[id].totalFrameCount();
    }
    currentFrameIndex_ = frameIndex;
    // The next pass of a repeated item has its own ID, so it counts as a change as well and the
    // menu is looked at anew.
    const bool itemChanged = item != currentItem_;
    currentItem_ = item;
    const TMJTracerDecoderInfo* info = currentDecoderInfo();
    // Frames beyond the real ones are still time, and this is how much of it is left. With 48 real
    // frames of 240 at 24 per second, frame 120 leaves (240 - 120) / 24 = 5 seconds.
    currentStillTime_ = info && remaining >= info->realFrameCount()
                            ? static_cast<double>(info->totalFrameCount() - remaining) / info->timing().frameRate()
                            : 0.0;
    currentClipFrame_ = info ? info->clipFrameIndex(remaining) : std::nullopt;
    if (itemChanged) {
        setIsPlayingAudio(false);
        if (info && tracer_.observer()) tracer_.observer()->tracerDidShowPlayitem(item);
        changeIgPlaybackCondition();
    }
    // Does not wait for the decoder, so the previous picture can stay up for a while after the
    // position has moved.
    if (tracer_.showsPictures()) requestCurrentFrameImageRep(false);
    reportChapter();
}

// Pictures.

namespace {
// The item's primary audio stream numbered by PSR 1 (the first one when PSR 1 names none), as the
// clip information describes it; null without one.
TMBRef<TMDClipAudioStream> audioStreamOfItem(const TMDPlayitem& item, const TMDClipInfoFile& clipInfo, uint32_t psr1) {
    const std::size_t count = item.countOfAudio1Streams();
    if (count == 0) return nullptr;
    const std::size_t number = psr1 >= 1 && psr1 <= 32 && psr1 <= count ? psr1 : 1;
    const uint32_t pid = item.objectInAudio1StreamsAtIndex(number - 1)->streamPid();
    return TMBCast<TMDClipAudioStream>(clipInfo.objectInClipStreamsForKey(TMBValue(pid)));
}
}  // namespace

// Decoders are kept by clip number, so items that use the same clip share one. It is made when
// first needed, from the item current at that moment.
TMJTracerDecoder* TMJTracerPlayback::currentDecoder() {
    const TMJTracerDecoderInfo* info = currentDecoderInfo();
    if (!info) return nullptr;
    const uint32_t clipNumber = info->clipNumber();
    if (auto found = decoders_.find(clipNumber); found != decoders_.end()) return found->second.get();
    // A clip whose decoder could not be made is remembered, so that it is not tried again for each
    // frame.
    if (failedDecoders_.count(clipNumber)) return nullptr;
    const TMDPlayitem& item = *info->playitem();
    const TMBRef<TMDClipInfoFile> clipInfo = tracer_.clipInfoForClipNumber(clipNumber);
    const TMBRef<TMBSourceFile> file = tracer_.streamFileForClipNumber(clipNumber);
    std::shared_ptr<TMJTracerDecoder> decoder;
    if (clipInfo && file && item.countOfAngles() > 0) {
        // Register 1 is read only while the decoder is being made; for a clip already in the map
        // its later values are not looked at here.
        const uint32_t psr1 = static_cast<uint32_t>(tracer_.registers().valueForPsrID(1));
        decoder = TMJTracerDecoder::decoderWithClipInfo(clipInfo, videoStreamOfItem(item, *clipInfo), audioStreamOfItem(item, *clipInfo, psr1),
                                                        item.objectInAnglesAtIndex(0)->stcID(), file->dataProducer(), tracer_.audioSink());
    }
    if (!decoder) {
        failedDecoders_[clipNumber] = true;
        return nullptr;
    }
    if (tracer_.frameWidth() && tracer_.frameHeight()) decoder->setCurrentFrameSize(tracer_.frameWidth(), tracer_.frameHeight());
    decoder->retainResources();
    decoders_[clipNumber] = decoder;
    return decoder.get();
}

// Only looks the decoder up, so that const callers such as composeCurrentFrame() never cause one
// to be made.
const TMJTracerDecoder* TMJTracerPlayback::currentDecoderIfMade() const {
    const TMJTracerDecoderInfo* info = currentDecoderInfo();
    if (!info) return nullptr;
    auto found = decoders_.find(info->clipNumber());
    return found == decoders_.end() ? nullptr : found->second.get();
}

// A decoder that could not be made and one that reports an error both count. A clip whose decoder
// has not been asked for yet is no error.
bool TMJTracerPlayback::currentFrameError() const {
    const TMJTracerDecoderInfo* info = currentDecoderInfo();
    if (!info) return false;
    if (failedDecoders_.count(info->clipNumber())) return true;
    const TMJTracerDecoder* decoder = currentDecoderIfMade();
    return decoder && decoder->currentError();
}

// Lets packet numbers run on from item to item: after passes of 1000 and 500 packets, packet 7
// becomes 1507. A repeated item adds its clip's count for each pass, and a clip without a decoder
// adds nothing.
uint64_t TMJTracerPlayback::packetNumberBase() const {
    uint64_t base = 0;
    for (uint32_t id = 0; id < currentItem_ && id < decoderInfos_.size(); ++id) {
        auto found = decoders_.find(decoderInfos_[id].clipNumber());
        if (found != decoders_.end()) base += found->second->decoderDataPacketCount();
    }
    return base;
}

void TMJTracerPlayback::requestCurrentFrameImageRep(bool wait) {
    // No clip frame means no picture, so the old one is dropped together with its packet number.
    if (!currentClipFrame_) {
        currentFrameImageRep_ = nullptr;
        currentFramePacketNumber_ = notFound;
        shownFrame_.reset();
        return;
    }
    // The item ID is part of the key because two items can both ask for the same frame number.
    const std::pair<uint32_t, uint32_t> frame{currentItem_, *currentClipFrame_};
    if (shownFrame_ == frame && currentFrameImageRep_) return;
    TMJTracerDecoder* decoder = currentDecoder();
    if (!decoder || decoder->currentError()) {
        currentFrameImageRep_ = nullptr;
        currentFramePacketNumber_ = notFound;
        shownFrame_.reset();
        return;
    }
    uint64_t packetNumber = 0;
    auto imageRep = wait ? decoder->waitForFrameImageRep(frame.second, &packetNumber) : decoder->frameImageRepWithFrameIndex(frame.second, &packetNumber);
    if (!imageRep && !decoder->currentError()) return;  // not decoded yet: the old picture stays
    currentFrameImageRep_ = imageRep;
    currentFramePacketNumber_ = imageRep ? packetNumberBase() + packetNumber : notFound;
    shownFrame_ = frame;
}

// True only when a picture is held and the decoder stands at the wanted frame, so an older picture
// kept meanwhile is not taken for the new one.
bool TMJTracerPlayback::waitForCurrentFrameImageRep() {
    requestCurrentFrameImageRep(true);
    const TMJTracerDecoder* decoder = currentDecoderIfMade();
    return decoder && currentFrameImageRep_ && currentClipFrame_ && decoder->currentFrameIndex() == *currentClipFrame_;
}

// The flag is set whether or not a decoder is there to act on it, and a call with the same state
// does nothing.
void TMJTracerPlayback::setIsPlayingAudio(bool state) {
    if (state == isPlayingAudio_) return;
    isPlayingAudio_ = state;
    TMJTracerDecoder* decoder = tracer_.showsPictures() ? currentDecoder() : nullptr;
    if (!decoder) return;
    if (state) decoder->startPlayingAudio();
    else decoder->stopPlayingAudio();
}

// Walks the items because each has its own frame rate. A time at or past the end of the last one
// gives no value.
std::optional<uint32_t> TMJTracerPlayback::frameIndexAtTime(double seconds) const {
    uint64_t frames = 0;
    for (const TMJTracerDecoderInfo& info : decoderInfos_) {
        const double itemSeconds = static_cast<double>(info.totalFrameCount()) / info.timing().frameRate();
        // The small addend keeps rounding error from costing a frame: a product of 47.9999999 that
        // should be 48 would otherwise be cut to 47.
        if (seconds < itemSeconds) return static_cast<uint32_t>(frames + static_cast<uint64_t>(std::floor(seconds * info.timing().frameRate() + 1e-6)));
        seconds -= itemSeconds;
        frames += info.totalFrameCount();
    }
    return std::nullopt;
}

// Two sizes are at work: that of the finished picture, taken from the decoder, and that of the
// video the buttons were laid out for. Both start at 1920 by 1080 in case nothing better is known.
bool TMJTracerPlayback::composeCurrentFrame(TMDGraphicsRenderer::Picture* picture) const {
    uint32_t width = 1920, height = 1080;
    if (const TMJTracerDecoder* decoder = currentDecoderIfMade()) decoder->getCurrentFrameSize(&width, &height);
    uint32_t videoWidth = 1920, videoHeight = 1080;
    if (const TMJTracerDecoderInfo* info = currentDecoderInfo()) videoWidth = info->timing().frameWidth(), videoHeight = info->timing().frameHeight();
    // The menu's own size takes precedence over the item's, but only if both sides are non-zero
    // and within the renderer's limit.
    if (const TMBRef<TMDIGStream> menu = isMenuOn_ ? currentMenu() : nullptr; menu && menu->videoPixelWidth() && menu->videoPixelHeight() &&
                                                             menu->videoPixelWidth() <= TMDGraphicsRenderer::maximumObjectSide &&
                                                             menu->videoPixelHeight() <= TMDGraphicsRenderer::maximumObjectSide)
        videoWidth = menu->videoPixelWidth(), videoHeight = menu->videoPixelHeight();
    // Both branches of the conditional below are const vectors, so it picks one of them without
    // copying the button states.
    static const std::vector<TMJTracerButtonState> noButtons;
    return TMJTracerFrameComposer::composeFrame(currentFrameImageRep_.get(), width, height, isMenuOn_ ? currentButtonStates_ : noButtons,
                                                videoWidth, videoHeight, picture);
}

// The chapter is the number of marks at or before the current frame. With marks at 0, 100 and 250,
// frame 120 has passed two and is in chapter 2.
void TMJTracerPlayback::reportChapter() {
    if (tracer_.isFastPlayback() || chapterMarkFrames_.empty()) return;
    const auto passed = std::upper_bound(chapterMarkFrames_.begin(), chapterMarkFrames_.end(), currentFrameIndex_);
    const uint32_t chapter = static_cast<uint32_t>(passed - chapterMarkFrames_.begin());
    // Zero means the first mark is still ahead. Only the last reported chapter is compared, so
    // going back to an earlier one is reported again.
    if (chapter == 0 || chapter == reportedChapter_) return;
    reportedChapter_ = chapter;
    if (tracer_.observer()) tracer_.observer()->tracerDidReachChapter(chapter);
}

// Menu.

TMBRef<TMDIGStream> TMJTracerPlayback::currentMenu() const {
    // This is the clip that carries the menu, which can differ from the clip of the current item.
    if (currentClipNumber_ == notFound) return nullptr;
    const TMBRef<TMDClipInfoFile> clipInfo = tracer_.clipInfoForClipNumber(currentClipNumber_);
    return clipInfo ? clipInfo->igStream() : nullptr;
}

TMBRef<TMDIGEpoch> TMJTracerPlayback::currentEpoch() const {
    const TMBRef<TMDIGStream> menu = currentMenu();
    if (!menu || currentEpochIndex_ >= menu->countOfEpochs()) return nullptr;
    return menu->igEpochAtIndex(currentEpochIndex_);
}

// Update number 0 stands for the epoch's own pages and n for update n - 1. A page that the update
// does not contain is taken from the epoch's own pages.
TMBRef<TMDIGPage> TMJTracerPlayback::pageForPageIndex(uint32_t pageIndex) const {
    const TMBRef<TMDIGEpoch> epoch = currentEpoch();
    if (!epoch || currentUpdateNumber_ == notFound || pageIndex == notFound) return nullptr;
    if (currentUpdateNumber_ > 0 && currentUpdateNumber_ <= epoch->countOfUpdates()) {
        if (TMBRef<TMDIGPage> page = epoch->objectInUpdatesAtIndex(currentUpdateNumber_ - 1)->objectInPagesForKey(TMBValue(pageIndex)))
            return page;
    }
    return pageIndex < epoch->countOfPages() ? epoch->objectInPagesAtIndex(pageIndex) : nullptr;
}

bool TMJTracerPlayback::isValidPageIndex(uint32_t pageIndex) const {
    const TMBRef<TMDIGEpoch> epoch = currentEpoch();
    return epoch && pageIndex < epoch->countOfPages();
}

bool TMJTracerPlayback::isValidButtonIDForPageIndex(uint32_t buttonID, uint32_t pageIndex) const {
    const TMBRef<TMDIGPage> page = pageForPageIndex(pageIndex);
    return page && page->buttonWithID(buttonID);
}

bool TMJTracerPlayback::isValidIgStreamNumber(uint32_t number) const {
    const TMJTracerDecoderInfo* info = currentDecoderInfo();
    return info && number >= 1 && number <= 32 && number <= info->playitem()->countOfIgStreams();
}

// Returns a copy, so a change of state has to be written into currentButtonStates_. The index
// notFound is out of range and thus reads as no selection.
std::optional<TMJTracerButtonState> TMJTracerPlayback::currentButtonState() const {
    if (currentGroupIndex_ >= currentButtonStates_.size()) return std::nullopt;
    return currentButtonStates_[currentGroupIndex_];
}

// Goes further than setIsMenuOn(false): clip and epoch are forgotten too, so a pop-up cannot be
// opened again until changeIgPlaybackCondition() sets up a menu.
void TMJTracerPlayback::turnMenuOff() {
    isMenuOn_ = isMenuPopup_ = isMenuSynchronized_ = false;
    currentClipNumber_ = currentEpochIndex_ = currentUpdateNumber_ = currentPageIndex_ = currentGroupIndex_ = notFound;
    currentButtonStates_.clear();
    reportMenuState();
}

// The clip that carries the item's IG stream and whether it is synchronised with the item; none
// when the stream entry cannot be followed.
std::optional<std::pair<uint32_t, bool>> TMJTracerPlayback::menuClipOfItem(const TMDPlayitem& item, uint32_t clipNumber) {
    // The item must have at least one IG stream, which the caller checks, because the fallback
    // below takes the first.
    const uint32_t count = static_cast<uint32_t>(item.countOfIgStreams());
    uint32_t s = static_cast<uint32_t>(tracer_.registers().valueForPsrID(0));
    // A register 0 of 5 with two streams becomes 1, and it is written back so that the register
    // names the stream really used.
    if (s < 1 || s > 32 || s > count) s = 1;
    tracer_.registers().setValueForPsrID(static_cast<int32_t>(s), 0);
    const TMBRef<TMDPlayitemStream> stream = item.objectInIgStreamsAtIndex(s - 1);
    if (stream->entryType() == mainClipEntry) return std::make_pair(clipNumber, true);
    if (stream->entryType() != subpathEntry || stream->subpathIndex() >= playlist_->countOfSubpaths()) return std::nullopt;
    const TMBRef<TMDSubpath> subpath = playlist_->objectInSubpathsAtIndex(stream->subpathIndex());
    if (subpath->subpathType() != asynchronousSubpath && subpath->subpathType() != synchronousSubpath) return std::nullopt;
    if (subpath->countOfSubPlayitems() == 0) return std::nullopt;
    const TMBRef<TMDSubPlayitem> subItem = subpath->objectInSubPlayitemsAtIndex(0);
    if (stream->subpathClipIndex() >= subItem->countOfClips()) return std::nullopt;
    return std::make_pair(subItem->objectInClipsAtIndex(stream->subpathClipIndex())->clipNumber(),
                          subpath->subpathType() == synchronousSubpath);
}

// Decides at an item change whether the menu goes on, starts afresh or is turned off.
void TMJTracerPlayback::changeIgPlaybackCondition() {
    const TMJTracerDecoderInfo* info = currentDecoderInfo();
    // An item without IG streams leaves the present menu untouched.
    if (!info || info->playitem()->countOfIgStreams() == 0) return;
    const std::optional<std::pair<uint32_t, bool>> source = menuClipOfItem(*info->playitem(), info->clipNumber());
    if (!source) return turnMenuOff();
    const auto [clipNumber, isSynchronized] = *source;
    const TMBRef<TMDClipInfoFile> clipInfo = tracer_.clipInfoForClipNumber(clipNumber);
    const TMBRef<TMDIGStream> menu = clipInfo ? clipInfo->igStream() : nullptr;
    // setUpMenu() uses the first epoch without a check and opens on page 0, so both must exist
    // before it is called.
    if (!menu || menu->countOfEpochs() == 0 || menu->igEpochAtIndex(0)->countOfPages() == 0) return turnMenuOff();
    // An unsynchronised menu from the same clip runs on over the item change with its page and
    // selection. If the old or the new menu is synchronised, it starts again.
    if (clipNumber == currentClipNumber_ && !isSynchronized && !isMenuSynchronized_) return;
    setUpMenu(clipNumber, isSynchronized);
}

// Needs a clip whose IG stream has an epoch with a page. It puts the menu back to its first epoch
// with no update applied.
void TMJTracerPlayback::setUpMenu(uint32_t clipNumber, bool isSynchronized) {
    currentClipNumber_ = clipNumber;
    currentEpochIndex_ = 0;
    currentUpdateNumber_ = 0;
    currentPageIndex_ = currentGroupIndex_ = notFound;
    currentButtonStates_.clear();
    // Cleared first, as setIsMenuOn(true) below would otherwise see no change and return without
    // showing the new menu.
    isMenuOn_ = false;
    isInteractionOver_ = false;
    isMenuPopup_ = isPopupEpoch(*currentEpoch());
    isMenuSynchronized_ = isSynchronized;
    // A pop-up waits for its key. The report here tells the observer that a menu shown before is
    // gone.
    if (isMenuPopup_) reportMenuState();
    else setIsMenuOn(true);
}

// Turning off keeps clip and epoch so that a pop-up can come back. Clearing the page index makes
// the next opening build all button states anew.
void TMJTracerPlayback::setIsMenuOn(bool state) {
    if (state == isMenuOn_) return;
    isMenuOn_ = state;
    if (state) {
        // The page time of a pop-up counts from its opening.
        restartUserTimeout();
        changePagePlaybackCondition();
        return;
    }
    currentButtonStates_.clear();
    currentPageIndex_ = currentGroupIndex_ = notFound;
    reportMenuState();
}

void TMJTracerPlayback::changePagePlaybackCondition() {
    // The value comes first and the register number second: this writes 0 to register 11, so the
    // menu opens on page 0.
    tracer_.registers().setValueForPsrID(0, 11);
    changeButtonPlaybackCondition();
}

// Settles register 10 for the page in register 11. The page's default button wins; failing that,
// the present ID stays if it is enabled, or else the first enabled one is taken. With 7 in the
// register and 3 and 5 enabled, it becomes 3.
void TMJTracerPlayback::changeButtonPlaybackCondition() {
    TMJTracerRegisterStore& registers = tracer_.registers();
    const TMBRef<TMDIGPage> page = pageForPageIndex(static_cast<uint32_t>(registers.valueForPsrID(11)));
    if (page) {
        const uint32_t k = static_cast<uint32_t>(registers.valueForPsrID(10));
        if (const TMBRef<TMDIGButton> selected = page->defaultSelectedButton()) {
            registers.setValueForPsrID(static_cast<int32_t>(selected->buttonID()), 10);
        } else {
            bool keeps = false;
            uint32_t first = noButton;
            for (const TMBRef<TMDIGButtonGroup>& group : page->buttonGroups()) {
                const TMBRef<TMDIGButton> enabled = group->defaultEnabledButton();
                if (!enabled) continue;
                if (enabled->buttonID() == k) keeps = true;
                if (first == noButton) first = enabled->buttonID();
            }
            if (!keeps) registers.setValueForPsrID(static_cast<int32_t>(first), 10);
        }
    }
    changePageButtonCondition();
}

// Brings the button states in line with registers 10 and 11, so both must be set before the call.
// It fails if the menu is off or the page is unknown.
void TMJTracerPlayback::changePageButtonCondition() {
    if (!isMenuOn_) TMB_FAIL("TMJTracerPlayback", "changePageButtonCondition", "Cannot change page button condition without active menu");
    TMJTracerRegisterStore& registers = tracer_.registers();
    const uint32_t pageIndex = static_cast<uint32_t>(registers.valueForPsrID(11));
    const TMBRef<TMDIGPage> page = pageForPageIndex(pageIndex);
    if (!page) TMB_FAIL("TMJTracerPlayback", "changePageButtonCondition", "Invalid page index");
    const TMBRef<TMDIGButton> button = page->buttonWithID(static_cast<uint32_t>(registers.valueForPsrID(10)));
    uint32_t group = notFound;
    // A button ID that is not on the page leaves the group at notFound, and nothing is selected
    // then.
    if (button) {
        for (std::size_t g = 0; g < page->countOfButtonGroups(); ++g)
            if (page->objectInButtonGroupsAtIndex(g).get() == button->buttonGroup().get()) group = static_cast<uint32_t>(g);
    }
    if (pageIndex == currentPageIndex_) {
        const std::optional<TMJTracerButtonState> current = currentButtonState();
        // Nothing has changed, so leaving here avoids a second automatic activation of the same
        // button.
        if (group == currentGroupIndex_ && !current && !button) return;
        // An activated button does not pass this test, so a further call turns it back to
        // selected.
        if (group == currentGroupIndex_ && current && current->state() == TMJButtonStateKind::selected &&
            current->button().get() == button.get())
            return;
        for (TMJTracerButtonState& state : currentButtonStates_)
            if (state.state() == TMJButtonStateKind::selected) state = TMJTracerButtonState::enabledStateWithButton(state.button());
    } else {
        currentPageIndex_ = pageIndex;
        currentButtonStates_.clear();
        // One entry per group, in page order, even for a group without an enabled button; a group
        // index must fit both lists.
        for (const TMBRef<TMDIGButtonGroup>& buttonGroup : page->buttonGroups())
            currentButtonStates_.push_back(TMJTracerButtonState::enabledStateWithButton(buttonGroup->defaultEnabledButton()));
    }
    currentGroupIndex_ = group;
    if (button && group < currentButtonStates_.size()) {
        currentButtonStates_[group] = TMJTracerButtonState::selectedStateWithButton(button);
        // Comes before the automatic activation, so the observer hears of the selection before the
        // button's commands are handed over.
        reportMenuState();
        if (button->shouldAutoActivate()) changeSelectedButtonToActivated();
        return;
    }
    reportMenuState();
}

// Acts on a selected button only, so a second call does nothing while the first activation stands.
// The commands are not run here but left with the tracer.
void TMJTracerPlayback::changeSelectedButtonToActivated() {
    const std::optional<TMJTracerButtonState> current = currentButtonState();
    if (!current || current->state() != TMJButtonStateKind::selected) return;
    currentButtonStates_[currentGroupIndex_] = TMJTracerButtonState::activatedStateWithButton(current->button());
    tracer_.setButtonExecution(TMJTracerExecution::executionWithButton(current->button(), tracer_));
}

// Tells the observer about differences only: the end of a menu once, and a shown menu when clip,
// page, button or pop-up flag differs from the last report.
void TMJTracerPlayback::reportMenuState() {
    TMJTracerObserver* observer = tracer_.observer();
    if (!isMenuOn_) {
        if (reportedMenu_ && observer) observer->tracerDidTurnMenuOff();
        reportedMenu_.reset();
        return;
    }
    const auto state = std::make_tuple(currentClipNumber_, currentPageIndex_,
                                       static_cast<uint32_t>(tracer_.registers().valueForPsrID(10)), isMenuPopup_);
    // Activation changes none of the four values and so sends nothing.
    if (reportedMenu_ == state) return;
    reportedMenu_ = state;
    if (observer) observer->tracerDidShowMenu(std::get<0>(state), std::get<1>(state), std::get<2>(state), std::get<3>(state));
}

// User operations.

uint32_t TMJTracerPlayback::currentPageMask() const {
    // Keeps the upper half of the 64-bit mask, so the value 0x40 tested in executePendingUO() is
    // bit 38 of the page's mask.
    const TMBRef<TMDIGPage> page = currentPage();
    return page ? static_cast<uint32_t>(page->userOpMask() >> 32) : 0;
}

// A missing neighbour or the button already current gives false, and the key then counts as not
// accepted. Otherwise the register is written first, because the states are derived from it.
bool TMJTracerPlayback::executePendingSelectButtonWithButton(const TMBRef<TMDIGButton>& button) {
    const std::optional<TMJTracerButtonState> current = currentButtonState();
    if (!button || (current && current->button().get() == button.get())) return false;
    tracer_.registers().setValueForPsrID(static_cast<int32_t>(button->buttonID()), 10);
    changePageButtonCondition();
    return true;
}

// A set mask bit forbids its operation. The result says whether the key had an effect.
bool TMJTracerPlayback::executePendingUO(uint32_t userOperation, uint32_t mask) {
    // Indexed by the operation's own number, so the direction operations must keep their values in
    // step with this table. All four share bit 0x2000, which blocks every direction at once, and
    // each has one further bit of its own.
    static const uint32_t directionMasks[] = {0, 0xA000, 0x6000, 0x22000, 0x12000};
    switch (userOperation) {
    case left:
    case right:
    case up:
    case down: {
        if ((mask & directionMasks[userOperation]) != 0 || !isMenuOn_ || isInteractionOver_) return false;
        const std::optional<TMJTracerButtonState> current = currentButtonState();
        if (!current || current->state() != TMJButtonStateKind::selected) return false;
        const TMDIGButton& selected = *current->button();
        const TMBRef<TMDIGButton> neighbour = userOperation == left    ? selected.leftButton()
                                              : userOperation == right ? selected.rightButton()
                                              : userOperation == up    ? selected.upButton()
                                                                       : selected.downButton();
        return executePendingSelectButtonWithButton(neighbour);
    }
    case enter: {
        if ((mask & 0x1800) != 0 || !isMenuOn_ || isInteractionOver_) return false;
        const std::optional<TMJTracerButtonState> current = currentButtonState();
        if (!current || current->state() != TMJButtonStateKind::selected) return false;
        changeSelectedButtonToActivated();
        return true;
    }
    // Closing and opening are forbidden by separate bits, 0x40 and 0x80. The key still works after
    // the interaction time is over, unlike the directions and enter.
    case popup:
        if (!isMenuPopup_) return false;
        if (isMenuOn_ && (mask & 0x40) == 0) {
            setIsMenuOn(false);
            return true;
        }
        if (!isMenuOn_ && (mask & 0x80) == 0) {
            setIsMenuOn(true);
            return true;
        }
        return false;
    case topMenu: return tracer_.executePendingTopMenu();
    default: return false;
    }
}

void TMJTracerPlayback::changeUOCondition() {
    // While a button's commands are with the tracer the key stays pending and is taken up by a
    // later call.
    if (pendingUO_ == noOperation || tracer_.buttonExecution()) return;
    const uint32_t userOperation = pendingUO_;
    // Cleared before it is carried out, so that one key press is handled once.
    pendingUO_ = noOperation;
    const bool accepted = executePendingUO(userOperation, currentPageMask());
    // Only an accepted key gives a pop-up its full page time again.
    if (accepted) restartUserTimeout();
    if (tracer_.observer()) tracer_.observer()->tracerDidHandleUserOperation(userOperation, accepted);
}

// Time-outs.

std::optional<uint32_t> TMJTracerPlayback::currentMenuFrameIndex() const {
    const TMJTracerDecoderInfo* info = currentDecoderInfo();
    const TMBRef<TMDIGStream> menu = currentMenu();
    if (!info || !menu || !currentClipFrame_) return std::nullopt;
    const double seconds = static_cast<double>(*currentClipFrame_) / info->timing().frameRate();
    // Clip frames are turned into 90 kHz time stamps: frame 48 at 24 per second is 2 seconds, or
    // 180000 ticks after the clip's presentation start.
    return menu->frameIndexForTimeStamp(info->timing().presentationInPts() + static_cast<uint64_t>(std::llround(seconds * 90000.0)));
}

// A limit exists only for a multiplexed menu with a non-zero length. It counts from the epoch's
// place in the stream: index 100 and length 240 give frame 340.
std::optional<uint32_t> TMJTracerPlayback::multiplexedTimeoutFrame(uint32_t length) const {
    const TMBRef<TMDIGEpoch> epoch = currentEpoch();
    if (!epoch || epoch->menuType() != TMDIGEpoch::multiplexedMenu || length == 0) return std::nullopt;
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{epoch->inStreamTimeIndex()} + length, 0xFFFFFFFFu));
}

void TMJTracerPlayback::restartUserTimeout() { userTimeoutStart_ = tracer_.now(); }

// The limits are tested in order of weight: the display end removes the menu, the interaction end
// fires the time-out button, and the page time just closes a pop-up. Without a current menu frame
// only the page time is looked at.
void TMJTracerPlayback::changeTimeoutCondition() {
    const TMBRef<TMDIGEpoch> epoch = currentEpoch();
    if (!isMenuOn_ || !epoch) return;
    if (const std::optional<uint32_t> frame = currentMenuFrameIndex()) {
        const std::optional<uint32_t> displayEnd = multiplexedTimeoutFrame(epoch->displayTimeLength());
        if (displayEnd && *frame >= *displayEnd) return turnMenuOff();
        const std::optional<uint32_t> interactionEnd = multiplexedTimeoutFrame(epoch->interactionTimeLength());
        if (!isInteractionOver_ && interactionEnd && *frame >= *interactionEnd) {
            // Set before the button is activated, so the time-out fires once per menu; setUpMenu()
            // clears it.
            isInteractionOver_ = true;
            return activateTimeoutButton();
        }
    }
    // The length is in 90 kHz ticks, so 900000 means 10 seconds, and zero sets no limit.
    const double userTimeout = static_cast<double>(epoch->pageTimeLength()) / 90000.0;
    if (isMenuPopup_ && userTimeout > 0 && tracer_.now() - userTimeoutStart_ >= userTimeout) setIsMenuOn(false);
}

// The page's time-out button, or the selected one when the page names none, is selected and activated.
void TMJTracerPlayback::activateTimeoutButton() {
    const TMBRef<TMDIGPage> page = currentPage();
    if (!page || !page->shouldTimeoutActivateButton() || tracer_.buttonExecution()) return;
    // The result does not matter, since false can simply mean that the button is already current.
    // If selecting it activates it by itself, the call below finds no selected button and does
    // nothing.
    if (const TMBRef<TMDIGButton> button = page->timeoutActivatedButton()) executePendingSelectButtonWithButton(button);
    changeSelectedButtonToActivated();
}

// Says whether a time-out can still take the menu away. An open pop-up with a page time always
// counts; otherwise the display end must lie ahead, and it does not count while a still runs.
bool TMJTracerPlayback::isMenuTimeoutPending() const {
    const TMBRef<TMDIGEpoch> epoch = currentEpoch();
    if (!isMenuOn_ || !epoch) return false;
    if (isMenuPopup_ && epoch->pageTimeLength() > 0) return true;
    const std::optional<uint32_t> frame = currentMenuFrameIndex();
    const std::optional<uint32_t> displayEnd = multiplexedTimeoutFrame(epoch->displayTimeLength());
    return frame && displayEnd && *frame < *displayEnd && !tracer_.isRunningStill();
}
