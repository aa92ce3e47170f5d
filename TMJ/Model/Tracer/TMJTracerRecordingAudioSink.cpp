/*
 * Records queued audio instead of playing it and reports each buffer done before enqueue returns.
 * Sample time is not a clock here: it moves only when a buffer is queued, whether or not the sink
 * is started. One mutex guards all state, and recordings survive stop, close and a new open.
 */
#include "TMJTracerRecordingAudioSink.h"

#include <algorithm>

bool TMJTracerRecordingAudioSink::open(const TMJTracerAudioFormat& format, BufferDoneHandler done) {
    std::lock_guard<std::mutex> hold(lock_);
    format_ = format;
    done_ = std::move(done);
    return true;
}

bool TMJTracerRecordingAudioSink::enqueue(const std::shared_ptr<TMJTracerAudioBuffer>& buffer, std::optional<uint64_t> startSampleTime) {
    BufferDoneHandler done;
    {
        std::lock_guard<std::mutex> hold(lock_);
        recordings_.push_back({buffer->firstPts(), startSampleTime, buffer->samples()});
        // A start time ahead of the queue's end leaves a gap, an earlier one is ignored: at 1000,
        // 200 frames starting at 1500 end at 1700, without a start time at 1200.
        sampleTime_ = std::max(sampleTime_, startSampleTime.value_or(0)) + buffer->frameCount();
        done = done_;
    }
    // Called after the lock is released, since a handler that calls back into the sink would
    // otherwise deadlock.
    if (done) done(buffer);
    return true;
}

bool TMJTracerRecordingAudioSink::start() {
    std::lock_guard<std::mutex> hold(lock_);
    isStarted_ = true;
    return true;
}

void TMJTracerRecordingAudioSink::stop() {
    std::lock_guard<std::mutex> hold(lock_);
    isStarted_ = false;
}

uint64_t TMJTracerRecordingAudioSink::currentSampleTime() const {
    std::lock_guard<std::mutex> hold(lock_);
    return sampleTime_;
}

void TMJTracerRecordingAudioSink::close() {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = nullptr;
}

TMJTracerAudioFormat TMJTracerRecordingAudioSink::format() const {
    std::lock_guard<std::mutex> hold(lock_);
    return format_;
}

std::vector<TMJTracerRecordingAudioSink::Recording> TMJTracerRecordingAudioSink::recordings() const {
    std::lock_guard<std::mutex> hold(lock_);
    return recordings_;
}

bool TMJTracerRecordingAudioSink::isStarted() const {
    std::lock_guard<std::mutex> hold(lock_);
    return isStarted_;
}
