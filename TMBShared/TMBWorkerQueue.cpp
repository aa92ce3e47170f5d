/*
 * Runs queued jobs on threads that share one mutex-guarded state: the job deque, the idle count
 * and the stop flag. Adding a job may also add a thread, and each thread loops, taking the oldest
 * job and running it with the mutex released.
 */
#include "TMBWorkerQueue.h"

#include <algorithm>
#include <system_error>

TMBWorkerQueue::TMBWorkerQueue(std::size_t maximumThreads) : maximumThreads_(maximumThreads) {}

TMBWorkerQueue::~TMBWorkerQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    // Joined without the mutex, which each worker needs in order to wake and see stopping_.
    for (std::thread& thread : threads_) thread.join();
}

TMBWorkerQueue& TMBWorkerQueue::shared() {
    static TMBWorkerQueue* queue = new TMBWorkerQueue();
    return *queue;
}

std::optional<TMBWorkerQueue::Ticket> TMBWorkerQueue::enqueue(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    // An idle thread stays counted until it wakes, so waiting jobs are weighed against it: with
    // one idle thread and one job waiting, a second job needs a new thread.
    bool needsThread = jobs_.size() >= idleThreads_ && (maximumThreads_ == 0 || threads_.size() < maximumThreads_);
    if (needsThread) {
        try {
            threads_.emplace_back([this] { workerLoop(); });
        } catch (const std::system_error&) {
            // If other threads exist, the job waits for one of them.
            if (threads_.empty()) return std::nullopt;
        }
    }
    Ticket ticket = nextTicket_++;
    jobs_.push_back({ticket, std::move(job)});
    wake_.notify_one();
    return ticket;
}

bool TMBWorkerQueue::withdraw(Ticket ticket) {
    std::lock_guard lock(mutex_);
    auto waiting = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& job) { return job.ticket == ticket; });
    if (waiting == jobs_.end()) return false;
    jobs_.erase(waiting);
    return true;
}

void TMBWorkerQueue::workerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleThreads_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idleThreads_;
        if (stopping_) return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job.run();
        lock.lock();
    }
}
