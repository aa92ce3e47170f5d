#pragma once
// Where the tracer's decoders play their sound: a queue of PCM buffers (interleaved signed 16-bit)
// that plays each buffer at a given sample time or right after the ones before it, tells when a buffer
// is done and answers its current sample time. The desktop program plays through the sound device;
// the null sink drops the sound and the recording sink keeps it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "TMJTracerAudioBuffer.h"

struct TMJTracerAudioFormat {
    uint32_t sampleRate = 48000;
    uint32_t channelCount = 2;
};

class TMJTracerAudioSink {
public:
    using BufferDoneHandler = std::function<void(const std::shared_ptr<TMJTracerAudioBuffer>&)>;

    virtual ~TMJTracerAudioSink() = default;
    // Gets ready to play the format; false when it cannot. `done` is called with each buffer the sink
    // has finished with, played or dropped, on any thread and possibly from inside `enqueue` or `stop`:
    // the receiver only takes note and does its work later.
    virtual bool open(const TMJTracerAudioFormat& format, BufferDoneHandler done) = 0;
    // Queues a buffer; `startSampleTime` is when its first sample plays, none for right after the
    // buffers queued before it. False when the sink refuses it (the buffer stays the caller's).
    virtual bool enqueue(const std::shared_ptr<TMJTracerAudioBuffer>& buffer, std::optional<uint64_t> startSampleTime) = 0;
    virtual bool start() = 0;
    // Stops at once; queued buffers are handed back through `done`.
    virtual void stop() = 0;
    // The sample time being played.
    virtual uint64_t currentSampleTime() const = 0;
    // Gives up the device; no more `done` calls afterwards.
    virtual void close() = 0;
};
