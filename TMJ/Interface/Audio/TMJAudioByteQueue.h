#pragma once
// The bytes a sound device reads from the tracer: queued PCM buffers (interleaved signed 16-bit) laid
// on one timeline of sample frames, with silence before a buffer's start time and after the last
// buffer, read in pieces of any size. Plain and unlocked: its owner guards it.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "TMJTracerAudioBuffer.h"

class TMJAudioByteQueue {
public:
    using Buffers = std::vector<std::shared_ptr<TMJTracerAudioBuffer>>;

    explicit TMJAudioByteQueue(uint32_t channelCount = 2) : frameByteLength_(uint64_t(channelCount) * sizeof(int16_t)) {}

    uint64_t frameByteLength() const { return frameByteLength_; }
    // The sample frame the next read starts in: the frames read so far.
    uint64_t sampleTime() const { return readByte_ / frameByteLength_; }
    bool isEmpty() const { return entries_.empty(); }

    // Queues a buffer to play from the sample time, or right after the buffers before it; a start time
    // already read or still taken by the buffers before it plays right after them. Buffers always
    // play whole and in the order queued.
    void append(const std::shared_ptr<TMJTracerAudioBuffer>& buffer, std::optional<uint64_t> startSampleTime);
    // Fills `byteLength` bytes: the queued samples due, silence where none are; answers the buffers
    // read to their end, in their order.
    Buffers read(uint8_t* bytes, std::size_t byteLength);
    // Takes every queued buffer out (read in part or not at all) and answers them in their order; the
    // timeline runs on from where it was read.
    Buffers flush();

private:
    struct Entry {
        std::shared_ptr<TMJTracerAudioBuffer> buffer;
        uint64_t startByte = 0;
    };

    uint64_t queuedEndByte() const;
    std::size_t readEntry(const Entry& entry, uint8_t* bytes, std::size_t byteLength) const;

    uint64_t frameByteLength_;
    uint64_t readByte_ = 0;
    std::deque<Entry> entries_;
};
