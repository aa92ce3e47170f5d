/*
 * Decides which thread counts as main and hands work to it through the installed executor, or
 * through TMBRunLoop::main() as long as none is installed. runAndWait blocks a foreign thread
 * until its task has run, whereas post and scheduleTimer only hand the work over.
 */
#include "TMBMainThread.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "TMBRunLoop.h"

namespace {
// Static initialisation runs on the process's main thread.
std::thread::id mainThreadId = std::this_thread::get_id();
std::atomic<TMBExecutor*> installed{nullptr};
}  // namespace

bool TMBMainThread::isMainThread() { return std::this_thread::get_id() == mainThreadId; }

void TMBMainThread::install(TMBExecutor* executor) {
    // This id is a plain variable read without a lock, so install belongs before other threads
    // start using the class.
    mainThreadId = std::this_thread::get_id();
    installed.store(executor);
}

TMBExecutor& TMBMainThread::executor() {
    TMBExecutor* executor = installed.load();
    return executor ? *executor : TMBRunLoop::main();
}

void TMBMainThread::runAndWait(const std::function<void()>& task) {
    // On the main thread the task has to run directly: waiting for a posted task would block the
    // thread that should run it.
    if (isMainThread()) {
        task();
        return;
    }
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::exception_ptr failure;
    executor().post([&] {
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        // Notifying under the lock matters: mutex and done live on the waiting thread's stack, and
        // that thread may return as soon as it can take the lock and see finished.
        std::lock_guard lock(mutex);
        finished = true;
        done.notify_one();
    });
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finished; });
    if (failure) std::rethrow_exception(failure);
}

void TMBMainThread::post(std::function<void()> task) { executor().post(std::move(task)); }

TMBTimerRef TMBMainThread::scheduleTimer(double interval, bool repeats, std::function<void(TMBTimer&)> action) {
    TMBTimerRef timer = TMBMake<TMBTimer>(interval, repeats, std::move(action));
    executor().schedule(timer);
    return timer;
}
