#pragma once
// The tracer's audio sink on a sound device through Qt Multimedia: the queued buffers feed a
// QAudioSink in pull mode on a thread of the sink's own, so no decoder thread ever waits on the main
// thread. `sinkForDefaultOutput` answers the null sink when the machine has no sound output.
#include <QAudioDevice>
#include <QThread>
#include <functional>
#include <memory>
#include <mutex>

#include "TMJAudioByteQueue.h"
#include "TMJTracerAudioSink.h"

class QAudioSink;
class TMJAudioFeedDevice;

class TMJQtAudioSink : public TMJTracerAudioSink {
public:
    // The sink on the default sound output, or the null sink when there is none.
    static std::shared_ptr<TMJTracerAudioSink> sinkForDefaultOutput();

    explicit TMJQtAudioSink(QAudioDevice device);
    ~TMJQtAudioSink() override;
    TMJQtAudioSink(const TMJQtAudioSink&) = delete;
    TMJQtAudioSink& operator=(const TMJQtAudioSink&) = delete;

    // False for a format without frames or one the device does not play (16-bit at its rate and
    // channel count).
    bool open(const TMJTracerAudioFormat& format, BufferDoneHandler done) override;
    // Refuses buffers while closed and buffers of another channel count.
    bool enqueue(const std::shared_ptr<TMJTracerAudioBuffer>& buffer, std::optional<uint64_t> startSampleTime) override;
    bool start() override;
    void stop() override;
    // The sample frames handed to the device since opening (the device's own latency comes on top).
    uint64_t currentSampleTime() const override;
    void close() override;

private:
    // Runs the work on the sink's thread, where its Qt objects live, and waits for it. Decoder threads
    // may wait here because that thread never waits on another one: it only takes the queue's lock for
    // a copy and hands finished buffers on without waiting.
    void performOnAudioThread(const std::function<void()>& work);
    void feed(uint8_t* bytes, std::size_t byteLength);
    static void handBack(const BufferDoneHandler& done, const TMJAudioByteQueue::Buffers& buffers);
    void stopOutput();
    void releaseOutput();

    QAudioDevice device_;
    QThread thread_;
    std::unique_ptr<QObject> threadContext_;
    QAudioSink* output_ = nullptr;         // lives on thread_
    TMJAudioFeedDevice* feedDevice_ = nullptr;  // lives on thread_

    mutable std::mutex lock_;
    TMJAudioByteQueue queue_;
    BufferDoneHandler done_;
    uint32_t channelCount_ = 0;
};
