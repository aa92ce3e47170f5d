#pragma once
// The worker thread of one tracer decoder and its run loop: requests are performed on it one at a
// time, in the order they were made, either without waiting or with the caller waiting for them.
//
// The one rule of the decoder threads: a worker thread never waits on the main thread (nor on any
// other thread but a sound output's own, which itself never waits: see TMJQtAudioSink). Only the
// main thread waits, for requests it makes here (`performAndWait`) and for pictures of the decoder;
// the worker touches what the main thread holds only through the decoder's picture-queue lock, held
// for a few instructions. `performAndWait` from the worker itself is a
// programming error.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TMJTracerDecoderThread {
public:
    TMJTracerDecoderThread();
    // Cancels and joins the thread.
    ~TMJTracerDecoderThread();
    TMJTracerDecoderThread(const TMJTracerDecoderThread&) = delete;
    TMJTracerDecoderThread& operator=(const TMJTracerDecoderThread&) = delete;

    // Performs the request on the worker later; dropped after cancellation.
    void perform(std::function<void()> request);
    // Performs the request on the worker and waits for it; at once (and nothing is performed) after
    // cancellation.
    void performAndWait(std::function<void()> request);
    // Drops the pending requests, lets the one running finish, and ends the thread.
    void cancel();
    bool isCancelled() const;
    // Whether requests wait to be performed (callers hold their own lock to make this meaningful).
    bool hasPendingRequests() const;
    bool isWorkerThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();

    mutable std::mutex lock_;
    std::condition_variable signal_;
    std::deque<std::function<void()>> requests_;
    bool cancelled_ = false;
    std::thread thread_;
};
