/*
 * Turns a clip's stream codes and one of its STC sequences into the numbers playback needs.
 * timingWithClipInfo fills in the frame rate first, because the frame count at its end is computed
 * from that rate. Both tick conversions share one tolerance and one clamp.
 */
#include "TMJTracerClipTiming.h"

#include <algorithm>
#include <cmath>

#include "TMDClipInfoFile.h"
#include "TMDClipSequence.h"
#include "TMDClipVideoStream.h"

namespace {
constexpr double frameTolerance = 1e-6;
// Clamped before the cast, since converting a double outside the range of uint32_t is undefined.
uint32_t clampedFrames(double frames) { return static_cast<uint32_t>(std::clamp(frames, 0.0, 4294967295.0)); }
}  // namespace

uint32_t TMJTracerClipTiming::wholeFramesInTicks(uint64_t ticks) const {
    return clampedFrames(std::floor(frameRate_ * static_cast<double>(ticks) / 90000.0 + frameTolerance));
}

uint32_t TMJTracerClipTiming::startedFramesInTicks(uint64_t ticks) const {
    // At 24000/1001 a frame lasts 3753.75 ticks, so 3754 ticks give 2 started frames but 1 whole
    // one.
    return clampedFrames(std::ceil(frameRate_ * static_cast<double>(ticks) / 90000.0 - frameTolerance));
}

double TMJTracerClipTiming::frameRateForCode(uint32_t frameRateCode) {
    switch (frameRateCode) {
    case 1: return 24000.0 / 1001.0;
    case 2: return 24;
    case 3: return 25;
    case 6: return 50;
    case 7: return 60000.0 / 1001.0;
    // Codes without a case of their own also get this rate, so it is never zero and
    // frameInterval() can divide by it.
    default: return 30000.0 / 1001.0;
    }
}

void TMJTracerClipTiming::getFrameSizeForFormat(uint32_t videoFormat, uint32_t* width, uint32_t* height) {
    switch (videoFormat) {
    case 1:
    case 3: *width = 720, *height = 480; return;
    case 2:
    case 7: *width = 720, *height = 576; return;
    case 5: *width = 1280, *height = 720; return;
    default: *width = 1920, *height = 1080; return;
    }
}

std::optional<TMJTracerClipTiming> TMJTracerClipTiming::timingWithClipInfo(const TMDClipInfoFile& clipInfo,
                                                                          const TMDClipVideoStream& videoStream,
                                                                          uint32_t stcID) {
    if (stcID >= clipInfo.countOfStcSequences()) return std::nullopt;
    TMJTracerClipTiming timing;
    timing.frameRate_ = frameRateForCode(videoStream.frameRateCode());
    getFrameSizeForFormat(videoStream.videoFormat(), &timing.frameWidth_, &timing.frameHeight_);
    const TMBRef<TMDClipSequence> sequence = clipInfo.objectInStcSequencesAtIndex(stcID);
    // 45 kHz times are doubled to 90 kHz, widened first so that the product cannot wrap at 32
    // bits.
    timing.presentationInPts_ = uint64_t{sequence->inPts45KHz()} * 2;
    timing.presentationOutPts_ = uint64_t{sequence->outPts45KHz()} * 2;
    timing.presentationInPacket_ = sequence->spnIndex();
    // A sequence ends where the next one starts; the last runs to the clip's packet count.
    timing.presentationOutPacket_ = stcID + 1 < clipInfo.countOfStcSequences()
                                        ? clipInfo.objectInStcSequencesAtIndex(stcID + 1)->spnIndex()
                                        : clipInfo.spnCount();
    // The comparison keeps the unsigned subtraction from wrapping: an out time at or before the in
    // time gives 0 frames.
    timing.presentationFrameCount_ = timing.presentationOutPts_ > timing.presentationInPts_
                                         ? timing.startedFramesInTicks(timing.presentationOutPts_ - timing.presentationInPts_)
                                         : 0;
    return timing;
}
