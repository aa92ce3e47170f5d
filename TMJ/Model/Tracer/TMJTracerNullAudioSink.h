#pragma once
// The audio sink of a tracer without sound device: it takes every buffer and is done with it at once;
// its sample time runs on by the frames it took.
#include <mutex>

#include "TMJTracerAudioSink.h"

class TMJTracerNullAudioSink : public TMJTracerAudioSink {
public:
    bool open(const TMJTracerAudioFormat& format, BufferDoneHandler done) override;
    bool enqueue(const std::shared_ptr<TMJTracerAudioBuffer>& buffer, std::optional<uint64_t> startSampleTime) override;
    bool start() override { return true; }
    void stop() override {}
    uint64_t currentSampleTime() const override;
    void close() override;

private:
    mutable std::mutex lock_;
    BufferDoneHandler done_;
    uint64_t sampleTime_ = 0;
};
