/*
 * Turns a play item's in and out times into a half-open range of clip frames counted from the
 * start of the presentation, plus the still frames after it. The factory does the checks and
 * arithmetic once, and the lookup then only works on the stored range.
 */
#include "TMJTracerDecoderInfo.h"

#include <algorithm>
#include <cmath>

#include "TMDPlayitem.h"

namespace {
constexpr uint32_t finiteStill = 1;
constexpr uint32_t infiniteStill = 2;

uint32_t clampedFrames(double frames) { return static_cast<uint32_t>(std::clamp(frames, 0.0, 4294967295.0)); }
}  // namespace

std::optional<TMJTracerDecoderInfo> TMJTracerDecoderInfo::decoderInfo(const TMJTracerClipTiming& timing,
                                                                     const TMBRef<TMDPlayitem>& playitem, uint32_t clipNumber) {
    // Play item times tick at 45 kHz and PTS at 90 kHz, hence the doubling, done in 64 bits so
    // that it cannot overflow.
    const uint64_t in = uint64_t{playitem->inTime45KHz()} * 2;
    const uint64_t out = uint64_t{playitem->outTime45KHz()} * 2;
    const uint64_t start = timing.presentationInPts(), end = timing.presentationOutPts();
    if (in < start || in > end || out < start || out > end) return std::nullopt;
    TMJTracerDecoderInfo info;
    info.timing_ = timing;
    info.playitem_ = playitem;
    info.clipNumber_ = clipNumber;
    info.inFrame_ = timing.wholeFramesInTicks(in - start);
    info.outFrame_ = timing.startedFramesInTicks(out - start);
    // Without a whole frame the range becomes empty, so realFrameCount cannot wrap below zero.
    if (info.inFrame_ >= info.outFrame_) info.inFrame_ = info.outFrame_ = 0;
    if (playitem->stillMode() == finiteStill)
        info.stillFrames_ = clampedFrames(std::trunc(timing.frameRate() * playitem->stillTimeSecs()));
    info.isInfiniteStill_ = playitem->stillMode() == infiniteStill;
    return info;
}

std::optional<uint32_t> TMJTracerDecoderInfo::clipFrameIndex(uint64_t frameIndex) const {
    if (realFrameCount() == 0) return std::nullopt;
    if (frameIndex < realFrameCount()) return inFrame_ + static_cast<uint32_t>(frameIndex);
    return outFrame_ - 1;
}
