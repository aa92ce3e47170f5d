/*
 * Fills the buffer front to back, keeping its PTS range in step.
 */
#include "TMJTracerAudioBuffer.h"

#include <algorithm>

uint32_t TMJTracerAudioBuffer::appendFrames(const int16_t* samples, uint32_t frameCount, uint64_t pts, uint32_t sampleRate) {
    const uint32_t taken = std::min(frameCount, freeFrameCount());
    if (taken == 0) return 0;
    if (isEmpty()) firstPts_ = pts;
    samples_.insert(samples_.end(), samples, samples + std::size_t(taken) * channelCount_);
    // 480 frames at 48000 Hz end 479 × 90000 / 48000 = 898 ticks later.
    lastPts_ = pts + uint64_t(taken - 1) * 90000 / sampleRate;
    return taken;
}
