#pragma once
// A queue of jobs run by a pool of worker threads that grows on demand (up to an optional limit), so
// that queued work starts at once; a job still waiting can be withdrawn and then never runs.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TMBWorkerQueue {
public:
    using Ticket = uint64_t;

    // maximumThreads 0: no limit on concurrent jobs.
    explicit TMBWorkerQueue(std::size_t maximumThreads = 0);
    // Waits for the running jobs; jobs still waiting are dropped.
    ~TMBWorkerQueue();
    TMBWorkerQueue(const TMBWorkerQueue&) = delete;
    TMBWorkerQueue& operator=(const TMBWorkerQueue&) = delete;

    // The process's queue for background progress operations (never destroyed: its workers may still run
    // when the process exits).
    static TMBWorkerQueue& shared();

    // Queues the job; none when no worker thread can be created to run it.
    std::optional<Ticket> enqueue(std::function<void()> job);
    // Takes a job that has not started out of the queue; answers whether it was still waiting.
    bool withdraw(Ticket ticket);

private:
    struct Job {
        Ticket ticket;
        std::function<void()> run;
    };
    void workerLoop();

    std::size_t maximumThreads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idleThreads_ = 0;
    Ticket nextTicket_ = 1;
    bool stopping_ = false;
};
