/*
 * Runs submitted tasks on worker threads that share one deque. Enqueue adds a task and wakes a
 * worker, WorkerLoop takes from the front and runs it outside the lock, and Wait blocks until
 * unfinished_ falls to 0. The mutex guards the queue, that count, the stop flag and the first
 * error.
 */
#include "cli/thread_pool.h"

#include <exception>
#include <utility>

namespace hgm::cli {

std::thread StartThread(std::function<void()> work) {
    return std::thread(std::move(work));
}

TThreadPool::TThreadPool(unsigned threads, const ThreadStarter& start) {
    const unsigned wanted = threads == 0 ? 1 : threads;
    // With the space reserved, push_back need not allocate while it holds a running thread, whose
    // destruction unjoined would call std::terminate.
    workers_.reserve(wanted);
    for (unsigned i = 0; i < wanted; ++i) {
        try {
            workers_.push_back(start([this] { WorkerLoop(); }));
        } catch (const std::exception&) {
            // std::system_error under a process limit (or no memory for a stack): make do with
            // the threads that did start.
            break;
        }
    }
}

// Waits before setting stopping_, so tasks can still submit follow-up work. An error that no Wait
// collected is dropped.
TThreadPool::~TThreadPool() {
    {
        std::unique_lock lock(mutex_);
        allDone_.wait(lock, [this] { return unfinished_ == 0; });
        stopping_ = true;
    }
    workAvailable_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void TThreadPool::Submit(std::function<void()> task) {
    Enqueue(std::move(task), false);
}

void TThreadPool::SubmitNext(std::function<void()> task) {
    Enqueue(std::move(task), true);
}

void TThreadPool::Enqueue(std::function<void()> task, bool front) {
    if (workers_.empty()) {
        // With no workers the task finishes before the submit call returns. It is never counted,
        // so Wait only has its error to rethrow.
        RunHere(task);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        if (front) {
            queue_.push_front(std::move(task));
        } else {
            queue_.push_back(std::move(task));
        }
        // A task submitting another is itself still counted, so the count cannot touch 0 between
        // the two.
        ++unfinished_;
    }
    workAvailable_.notify_one();
}

void TThreadPool::Wait() {
    std::unique_lock lock(mutex_);
    allDone_.wait(lock, [this] { return unfinished_ == 0; });
    if (firstError_) {
        auto error = firstError_;
        // Cleared so that a later Wait does not raise the same error again.
        firstError_ = nullptr;
        std::rethrow_exception(error);
    }
}

void TThreadPool::RunHere(const std::function<void()>& task) {
    try {
        task();
    } catch (...) {
        const std::lock_guard lock(mutex_);
        if (!firstError_) firstError_ = std::current_exception();
    }
}

void TThreadPool::WorkerLoop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            workAvailable_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, nothing left
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            task();
        } catch (...) {
            const std::lock_guard lock(mutex_);
            // A throwing task does not stop the worker; the remaining tasks still run.
            if (!firstError_) firstError_ = std::current_exception();
        }
        task = nullptr;  // release what the task held before it counts as finished
        bool done = false;
        {
            const std::lock_guard lock(mutex_);
            done = --unfinished_ == 0;
        }
        if (done) allDone_.notify_all();
    }
}

}  // namespace hgm::cli
