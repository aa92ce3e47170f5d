#pragma once
// The frames of one play item repetition within its clip's presentation: which clip frames it shows,
// how many still frames follow them, and whether it ends in an infinite still.
#include <cstdint>
#include <optional>

#include "TMBRef.h"
#include "TMJTracerClipTiming.h"

class TMDPlayitem;

class TMJTracerDecoderInfo {
public:
    // None when the play item's in or out time lies outside the presentation.
    static std::optional<TMJTracerDecoderInfo> decoderInfo(const TMJTracerClipTiming& timing, const TMBRef<TMDPlayitem>& playitem,
                                                           uint32_t clipNumber);

    const TMJTracerClipTiming& timing() const { return timing_; }
    const TMBRef<TMDPlayitem>& playitem() const { return playitem_; }
    uint32_t clipNumber() const { return clipNumber_; }
    uint32_t inFrameIndex() const { return inFrame_; }
    uint32_t outFrameIndex() const { return outFrame_; }
    uint32_t realFrameCount() const { return outFrame_ - inFrame_; }
    uint32_t stillFrameCount() const { return stillFrames_; }
    uint64_t totalFrameCount() const { return uint64_t{realFrameCount()} + stillFrames_; }
    bool isInfiniteStill() const { return isInfiniteStill_; }
    // The clip frame shown at frame i of the item: in-frame + i, the last real frame during the
    // still; none when the item has no real frames.
    std::optional<uint32_t> clipFrameIndex(uint64_t frameIndex) const;

private:
    TMJTracerClipTiming timing_;
    TMBRef<TMDPlayitem> playitem_;
    uint32_t clipNumber_ = 0;
    uint32_t inFrame_ = 0, outFrame_ = 0, stillFrames_ = 0;
    bool isInfiniteStill_ = false;
};
