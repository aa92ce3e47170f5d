/*
 * Runs posted tasks and scheduled timers on the thread that calls runUntil or runPending, one
 * event at a time. Both go through runOne, which sleeps on wake_ until a post, a schedule or the
 * next due time. The mutex guards the two queues and is let go while a task, a timer action or a
 * predicate runs, so that these can post or schedule themselves.
 */
#include "TMBRunLoop.h"

#include <algorithm>

namespace {
TMBTimer::Clock::duration seconds(double s) {
    return std::chrono::duration_cast<TMBTimer::Clock::duration>(std::chrono::duration<double>(s));
}
}  // namespace

TMBRunLoop& TMBRunLoop::main() {
    static TMBRunLoop loop;
    return loop;
}

void TMBRunLoop::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    wake_.notify_all();
}

void TMBRunLoop::schedule(const TMBTimerRef& timer) {
    std::lock_guard lock(mutex_);
    // The first firing comes one full interval after scheduling, not at once.
    timers_.push_back({timer, TMBTimer::Clock::now() + seconds(timer->interval())});
    wake_.notify_all();
}

// Runs one task or one due timer, waiting until `until` for one; answers whether it ran something.
bool TMBRunLoop::runOne(std::unique_lock<std::mutex>& lock, TMBTimer::Clock::time_point until) {
    for (;;) {
        dropInvalidTimers(lock);
        // Tasks go first: a timer that is already due waits until the task queue is empty.
        if (!tasks_.empty()) {
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
            return true;
        }
        auto now = TMBTimer::Clock::now();
        auto next = std::min_element(timers_.begin(), timers_.end(),
                                     [](const ScheduledTimer& a, const ScheduledTimer& b) { return a.due < b.due; });
        if (next != timers_.end() && next->due <= now) {
            TMBTimerRef timer = next->timer;
            if (timer->repeats())
                next->due = std::max(now, next->due + seconds(timer->interval()));
            else
                timers_.erase(next);
            lock.unlock();
            timer->fire();
            lock.lock();
            return true;
        }
        if (now >= until) return false;
        auto wakeAt = next != timers_.end() ? std::min(until, next->due) : until;
        wake_.wait_until(lock, wakeAt);
    }
}

void TMBRunLoop::dropInvalidTimers(std::unique_lock<std::mutex>& lock) {
    // Collected here first because clearing them under the lock would deadlock if a destroyed
    // action posts.
    std::vector<ScheduledTimer> dropped;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->timer->isValid()) {
            ++it;
            continue;
        }
        dropped.push_back(std::move(*it));
        it = timers_.erase(it);
    }
    if (dropped.empty()) return;
    lock.unlock();
    dropped.clear();
    lock.lock();
}

bool TMBRunLoop::runUntil(const std::function<bool()>& predicate, double timeoutSeconds) {
    auto until = TMBTimer::Clock::now() + seconds(timeoutSeconds);
    std::unique_lock lock(mutex_);
    for (;;) {
        // The predicate is tested before the first event, so one that already holds runs nothing.
        // A change made on another thread is noticed only after the next task or timer, so that
        // thread should post.
        lock.unlock();
        bool satisfied = predicate();
        lock.lock();
        if (satisfied) {
            dropInvalidTimers(lock);
            return true;
        }
        if (!runOne(lock, until)) return false;
    }
}

void TMBRunLoop::runPending() {
    std::unique_lock lock(mutex_);
    // The limit is the present moment, so runOne returns false instead of sleeping. Tasks posted
    // by the tasks it runs are run too.
    while (runOne(lock, TMBTimer::Clock::now())) {
    }
}
