#pragma once
// TThreadPool: a fixed set of worker threads taking tasks from one queue. Tasks may submit more
// tasks; follow-up work of an image goes to the front so that a batch finishes images one after
// another instead of first loading every image of the batch into memory.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hgm::cli {

class TThreadPool {
  public:
    explicit TThreadPool(unsigned threads);
    ~TThreadPool();  // waits for the queued tasks, then joins
    TThreadPool(const TThreadPool&) = delete;
    TThreadPool& operator=(const TThreadPool&) = delete;

    void Submit(std::function<void()> task);
    void SubmitNext(std::function<void()> task);  // ahead of everything queued
    // Blocks until every submitted task, including those submitted by tasks, has finished;
    // rethrows the first exception a task let escape.
    void Wait();

  private:
    void Enqueue(std::function<void()> task, bool front);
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
