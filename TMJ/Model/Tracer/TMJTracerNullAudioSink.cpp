/*
 * Plays nothing: each buffer is reported done within enqueue itself, while a sample clock advances
 * by its frame count.
 */
#include "TMJTracerNullAudioSink.h"

#include <algorithm>

bool TMJTracerNullAudioSink::open(const TMJTracerAudioFormat&, BufferDoneHandler done) {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = std::move(done);
    return true;
}

bool TMJTracerNullAudioSink::enqueue(const std::shared_ptr<TMJTracerAudioBuffer>& buffer, std::optional<uint64_t> startSampleTime) {
    BufferDoneHandler done;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The clock never runs backwards: at 1000, 512 frames starting at 500 give 1512, starting
        // at 4000 give 4512.
        sampleTime_ = std::max(sampleTime_, startSampleTime.value_or(0)) + buffer->frameCount();
        done = done_;
    }
    // Called after the lock is released, so the handler can call back into the sink without
    // deadlock.
    if (done) done(buffer);
    return true;
}

uint64_t TMJTracerNullAudioSink::currentSampleTime() const {
    std::lock_guard<std::mutex> hold(lock_);
    return sampleTime_;
}

void TMJTracerNullAudioSink::close() {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = nullptr;
}
