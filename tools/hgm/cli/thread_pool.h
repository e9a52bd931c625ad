#pragma once
// TThreadPool: a fixed set of worker threads taking tasks from one queue. Tasks may submit more
// tasks; follow-up work of an image goes to the front so that a batch finishes images one after
// another instead of first loading every image of the batch into memory.
//
// The pool runs with the threads the system lets it start: under a low process limit it may get
// fewer than asked for, or none, and then each task runs on the calling thread as it is submitted.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hgm::cli {

// Starts a thread running `work`; raises std::system_error when the system refuses one.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;
std::thread StartThread(std::function<void()> work);

class TThreadPool {
  public:
    explicit TThreadPool(unsigned threads, const ThreadStarter& start = StartThread);
    ~TThreadPool();  // waits for the queued tasks, then joins
    TThreadPool(const TThreadPool&) = delete;
    TThreadPool& operator=(const TThreadPool&) = delete;

    void Submit(std::function<void()> task);
    void SubmitNext(std::function<void()> task);  // ahead of everything queued
    // Blocks until every submitted task, including those submitted by tasks, has finished;
    // rethrows the first exception a task let escape.
    void Wait();

    // The worker threads that started; 0 when every task runs on the submitting thread.
    std::size_t Threads() const noexcept { return workers_.size(); }

  private:
    void Enqueue(std::function<void()> task, bool front);
    void RunHere(const std::function<void()>& task);
    void WorkerLoop();

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable allDone_;
    std::deque<std::function<void()>> queue_;
    std::size_t unfinished_ = 0;  // queued or running
    bool stopping_ = false;
    std::exception_ptr firstError_;
    std::vector<std::thread> workers_;
};

}  // namespace hgm::cli
