/*
 * Plays queued buffers through a QAudioSink that lives on a thread of its own. open builds the
 * output and its feed device there, enqueue fills the queue, start makes the output pull through
 * feed, and stop or close ends it. lock_ guards the queue, the handler and the channel count,
 * while output_ and feedDevice_ are used only on the audio thread. Buffers played to their end or
 * flushed by stop go back through the handler.
 */
#include "TMJQtAudioSink.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include "TMJAudioFeedDevice.h"
#include "TMJTracerNullAudioSink.h"

namespace {
// How far ahead the device may read, in seconds of sound: a tenth, one decoder buffer.
constexpr uint32_t readAheadDivisor = 10;
}  // namespace

std::shared_ptr<TMJTracerAudioSink> TMJQtAudioSink::sinkForDefaultOutput() {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return std::make_shared<TMJTracerNullAudioSink>();
    return std::make_shared<TMJQtAudioSink>(device);
}

TMJQtAudioSink::TMJQtAudioSink(QAudioDevice device) : device_(std::move(device)), threadContext_(std::make_unique<QObject>()) {
    thread_.setObjectName(QStringLiteral("tamber audio"));
    // Work invoked on this object runs on thread_, which performOnAudioThread relies on.
    threadContext_->moveToThread(&thread_);
    thread_.start();
}

TMJQtAudioSink::~TMJQtAudioSink() {
    // close needs the thread's event loop to release the output, so it has to come before quit.
    close();
    thread_.quit();
    thread_.wait();
}

bool TMJQtAudioSink::open(const TMJTracerAudioFormat& format, BufferDoneHandler done) {
    if (format.sampleRate == 0 || format.channelCount == 0 || device_.isNull()) return false;
    QAudioFormat audioFormat;
    audioFormat.setSampleRate(int(format.sampleRate));
    audioFormat.setChannelCount(int(format.channelCount));
    audioFormat.setSampleFormat(QAudioFormat::Int16);
    if (!device_.isFormatSupported(audioFormat)) return false;
    // A refused format has returned by now, leaving the former output and queue as they were.
    close();
    {
        std::lock_guard<std::mutex> hold(lock_);
        queue_ = TMJAudioByteQueue(format.channelCount);
        done_ = std::move(done);
        channelCount_ = format.channelCount;
    }
    // At 48000 Hz in stereo this is 4800 × 2 × 2 = 19200 bytes.
    const qint64 readAhead = qint64(format.sampleRate / readAheadDivisor) * qint64(format.channelCount) * qint64(sizeof(int16_t));
    performOnAudioThread([&] {
        output_ = new QAudioSink(device_, audioFormat, threadContext_.get());
        output_->setBufferSize(readAhead);
        feedDevice_ = new TMJAudioFeedDevice([this](uint8_t* bytes, std::size_t byteLength) { feed(bytes, byteLength); }, readAhead,
                                             threadContext_.get());
    });
    return true;
}

bool TMJQtAudioSink::enqueue(const std::shared_ptr<TMJTracerAudioBuffer>& buffer, std::optional<uint64_t> startSampleTime) {
    std::lock_guard<std::mutex> hold(lock_);
    if (channelCount_ == 0 || buffer->channelCount() != channelCount_) return false;
    queue_.append(buffer, startSampleTime);
    return true;
}

bool TMJQtAudioSink::start() {
    bool started = false;
    performOnAudioThread([&] {
        if (!output_) return;
        if (output_->state() == QAudio::StoppedState) output_->start(feedDevice_);
        started = output_->error() == QAudio::NoError && output_->state() != QAudio::StoppedState;
    });
    return started;
}

void TMJQtAudioSink::stop() {
    // The output stops before the flush, so feed cannot run between the flush and the hand-back.
    performOnAudioThread([this] { stopOutput(); });
    BufferDoneHandler done;
    TMJAudioByteQueue::Buffers taken;
    {
        std::lock_guard<std::mutex> hold(lock_);
        taken = queue_.flush();
        done = done_;
    }
    handBack(done, taken);
}

uint64_t TMJQtAudioSink::currentSampleTime() const {
    std::lock_guard<std::mutex> hold(lock_);
    return queue_.sampleTime();
}

void TMJQtAudioSink::close() {
    performOnAudioThread([this] { releaseOutput(); });
    std::lock_guard<std::mutex> hold(lock_);
    // These buffers are dropped without a call to the handler. The channel count of 0 then marks
    // the sink closed and makes enqueue refuse.
    queue_.flush();
    done_ = nullptr;
    channelCount_ = 0;
}

void TMJQtAudioSink::performOnAudioThread(const std::function<void()>& work) {
    // A blocking call from the audio thread to itself would deadlock, so such work runs directly.
    if (QThread::currentThread() == &thread_) return work();
    QMetaObject::invokeMethod(threadContext_.get(), work, Qt::BlockingQueuedConnection);
}

// Called by the device on the sink's thread while the output runs.
void TMJQtAudioSink::feed(uint8_t* bytes, std::size_t byteLength) {
    BufferDoneHandler done;
    TMJAudioByteQueue::Buffers played;
    {
        std::lock_guard<std::mutex> hold(lock_);
        played = queue_.read(bytes, byteLength);
        done = done_;
    }
    // The handler runs with the lock released, so it may call enqueue, which takes the same
    // non-recursive mutex.
    handBack(done, played);
}

void TMJQtAudioSink::handBack(const BufferDoneHandler& done, const TMJAudioByteQueue::Buffers& buffers) {
    if (!done) return;
    for (const std::shared_ptr<TMJTracerAudioBuffer>& buffer : buffers) done(buffer);
}

void TMJQtAudioSink::stopOutput() {
    if (output_) output_->stop();
}

void TMJQtAudioSink::releaseOutput() {
    stopOutput();
    // The output goes before the device it pulls from.
    delete output_;
    delete feedDevice_;
    output_ = nullptr;
    feedDevice_ = nullptr;
}
