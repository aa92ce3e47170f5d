#pragma once
// An audio sink that keeps everything it is given, for tests and checks: each buffer's samples with
// the PTS of its first sample frame and the start time it was queued with; done with it at once.
#include <mutex>
#include <vector>

#include "TMJTracerAudioSink.h"

class TMJTracerRecordingAudioSink : public TMJTracerAudioSink {
public:
    struct Recording {
        uint64_t firstPts = 0;
        std::optional<uint64_t> startSampleTime;
        std::vector<int16_t> samples;
    };

    bool open(const TMJTracerAudioFormat& format, BufferDoneHandler done) override;
    bool enqueue(const std::shared_ptr<TMJTracerAudioBuffer>& buffer, std::optional<uint64_t> startSampleTime) override;
    bool start() override;
    void stop() override;
    uint64_t currentSampleTime() const override;
    void close() override;

    TMJTracerAudioFormat format() const;
    std::vector<Recording> recordings() const;
    bool isStarted() const;

private:
    mutable std::mutex lock_;
    BufferDoneHandler done_;
    TMJTracerAudioFormat format_;
    std::vector<Recording> recordings_;
    uint64_t sampleTime_ = 0;
    bool isStarted_ = false;
};
