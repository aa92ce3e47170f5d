/*
 * Lays buffers on a byte timeline and copies them out in pieces. append fixes the start byte of
 * each buffer, read moves readByte_ through silence and samples, and flush empties the queue
 * without moving that position. Entries never overlap, since each starts at or after the end of
 * the one before.
 */
#include "TMJAudioByteQueue.h"

#include <algorithm>
#include <cstring>

void TMJAudioByteQueue::append(const std::shared_ptr<TMJTracerAudioBuffer>& buffer, std::optional<uint64_t> startSampleTime) {
    const uint64_t earliest = queuedEndByte();
    const uint64_t asked = startSampleTime ? *startSampleTime * frameByteLength_ : earliest;
    // With 4-byte stereo frames, a start at frame 100 asks for byte 400; if the queue already ends
    // at byte 600, the buffer starts at 600.
    entries_.push_back({buffer, std::max(asked, earliest)});
}

TMJAudioByteQueue::Buffers TMJAudioByteQueue::read(uint8_t* bytes, std::size_t byteLength) {
    Buffers finished;
    std::size_t done = 0;
    while (done < byteLength) {
        std::size_t piece = byteLength - done;
        if (entries_.empty()) {
            std::memset(bytes + done, 0, piece);
        } else if (readByte_ < entries_.front().startByte) {
            piece = std::size_t(std::min<uint64_t>(piece, entries_.front().startByte - readByte_));
            std::memset(bytes + done, 0, piece);
        } else {
            piece = readEntry(entries_.front(), bytes + done, piece);
            const Entry& entry = entries_.front();
            // readByte_ has not moved yet, so the piece is added for the test. An empty buffer
            // yields a piece of 0 and leaves the queue here, which keeps the loop from sticking on
            // it.
            if (readByte_ + piece >= entry.startByte + entry.buffer->samples().size() * sizeof(int16_t)) {
                finished.push_back(entry.buffer);
                entries_.pop_front();
            }
        }
        done += piece;
        readByte_ += piece;
    }
    return finished;
}

TMJAudioByteQueue::Buffers TMJAudioByteQueue::flush() {
    Buffers taken;
    taken.reserve(entries_.size());
    for (const Entry& entry : entries_) taken.push_back(entry.buffer);
    entries_.clear();
    return taken;
}

uint64_t TMJAudioByteQueue::queuedEndByte() const {
    if (entries_.empty()) return readByte_;
    const Entry& last = entries_.back();
    return last.startByte + last.buffer->samples().size() * sizeof(int16_t);
}

// Copies what is left of the entry from the read position, at most `byteLength` bytes.
std::size_t TMJAudioByteQueue::readEntry(const Entry& entry, uint8_t* bytes, std::size_t byteLength) const {
    const std::vector<int16_t>& samples = entry.buffer->samples();
    const uint64_t offset = readByte_ - entry.startByte;
    const uint64_t left = samples.size() * sizeof(int16_t) - offset;
    const std::size_t piece = std::size_t(std::min<uint64_t>(byteLength, left));
    std::memcpy(bytes, reinterpret_cast<const uint8_t*>(samples.data()) + offset, piece);
    return piece;
}
