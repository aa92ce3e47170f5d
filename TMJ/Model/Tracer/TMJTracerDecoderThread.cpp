/*
 * Runs queued closures one after another on a thread of its own. Callers push under the lock and
 * signal; the loop takes the front request and runs it with the lock released, so a request may
 * itself queue more. Cancellation is final.
 */
#include "TMJTracerDecoderThread.h"

#include <future>

#include "TMBFailure.h"

// The thread starts at once and uses the lock, signal and queue; they exist already because
// thread_ is declared last.
TMJTracerDecoderThread::TMJTracerDecoderThread() : thread_([this] { run(); }) {}

TMJTracerDecoderThread::~TMJTracerDecoderThread() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

void TMJTracerDecoderThread::run() {
    for (;;) {
        std::function<void()> request;
        {
            std::unique_lock<std::mutex> hold(lock_);
            signal_.wait(hold, [this] { return cancelled_ || !requests_.empty(); });
            // Cancellation is tested before the queue, so nothing more is taken once it is set.
            if (cancelled_) return;
            request = std::move(requests_.front());
            requests_.pop_front();
        }
        request();
    }
}

void TMJTracerDecoderThread::perform(std::function<void()> request) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (cancelled_) return;
        requests_.push_back(std::move(request));
    }
    signal_.notify_one();
}

void TMJTracerDecoderThread::performAndWait(std::function<void()> request) {
    if (isWorkerThread()) TMB_FAIL("TMJTracerDecoderThread", "performAndWait:", "A decoder thread cannot wait for itself");
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (cancelled_) return;
        requests_.push_back([request = std::move(request), done] {
            request();
            done->set_value();
        });
    }
    signal_.notify_one();
    // A request dropped by cancellation releases its promise unfulfilled: the wait ends then too.
    try {
        finished.get();
    } catch (const std::future_error&) {
    }
}

void TMJTracerDecoderThread::cancel() {
    // Declared outside the lock's scope so that the dropped closures, and whatever they captured,
    // are destroyed with the lock released.
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> hold(lock_);
        cancelled_ = true;
        dropped.swap(requests_);
    }
    signal_.notify_all();
    // The worker cannot join itself; when it cancels, the join is left to the destructor.
    if (thread_.joinable() && !isWorkerThread()) thread_.join();
}

bool TMJTracerDecoderThread::isCancelled() const {
    std::lock_guard<std::mutex> hold(lock_);
    return cancelled_;
}

bool TMJTracerDecoderThread::hasPendingRequests() const {
    std::lock_guard<std::mutex> hold(lock_);
    return !requests_.empty();
}
