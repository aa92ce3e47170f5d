#pragma once
// One buffer of decoded sound on its way to an audio sink: interleaved signed 16-bit samples of a
// fixed number of frames at most, with the PTS (90 kHz) of its first and last sample frames.
#include <cstdint>
#include <vector>

class TMJTracerAudioBuffer {
public:
    TMJTracerAudioBuffer(uint32_t capacityFrames, uint32_t channelCount)
        : capacityFrames_(capacityFrames), channelCount_(channelCount) {
        samples_.reserve(std::size_t(capacityFrames) * channelCount);
    }

    uint32_t capacityFrames() const { return capacityFrames_; }
    uint32_t channelCount() const { return channelCount_; }
    uint32_t frameCount() const { return uint32_t(samples_.size() / channelCount_); }
    uint32_t freeFrameCount() const { return capacityFrames_ - frameCount(); }
    bool isFull() const { return frameCount() >= capacityFrames_; }
    bool isEmpty() const { return samples_.empty(); }
    const std::vector<int16_t>& samples() const { return samples_; }
    uint64_t firstPts() const { return firstPts_; }
    uint64_t lastPts() const { return lastPts_; }

    // Appends whole sample frames (up to the free room) whose first frame has the PTS; answers the
    // number of frames taken.
    uint32_t appendFrames(const int16_t* samples, uint32_t frameCount, uint64_t pts, uint32_t sampleRate);
    // Empties the buffer for reuse.
    void clear() {
        samples_.clear();
        firstPts_ = lastPts_ = 0;
    }

private:
    uint32_t capacityFrames_, channelCount_;
    std::vector<int16_t> samples_;
    uint64_t firstPts_ = 0, lastPts_ = 0;
};
