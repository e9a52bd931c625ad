/*
 * Runs numbered items on several threads and hands their results over in order. Each thread, the
 * caller's included, loops in Worker: it takes the next number, works on it unlocked, marks it
 * done, then delivers the unbroken run of finished items that starts at delivered_. One mutex
 * guards the counters, the flags and the deliveries. A failure ends the loops and is rethrown only
 * after the helpers are joined.
 */
#include "cli/batch.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace hgm::cli {
namespace {

class OrderedRun {
  public:
    OrderedRun(std::size_t count, std::size_t window, const std::function<void(std::size_t)>& work,
               const std::function<void(std::size_t)>& deliver)
        : count_(count), window_(window), work_(work), deliver_(deliver), done_(count, false) {}

    void Worker() {
        for (;;) {
            std::size_t item = 0;
            {
                std::unique_lock lock(mutex_);
                // With a window of 8 and 2 items delivered, items up to 9 may start and item 10
                // waits. The item holding up delivery is already with another thread, which wakes
                // the waiting ones when it finishes.
                canStart_.wait(lock, [this] {
                    return failed_ || next_ >= count_ || next_ < delivered_ + window_;
                });
                if (failed_ || next_ >= count_) return;
                item = next_++;
            }
            try {
                work_(item);
            } catch (...) {
                Fail(std::current_exception());
                return;
            }
            std::unique_lock lock(mutex_);
            // vector<bool> packs its flags together, so even threads setting different items need
            // the lock.
            done_[item] = true;
            try {
                // If items 1 and 2 finish before 0, the thread that finishes 0 delivers all three.
                while (!failed_ && delivered_ < count_ && done_[delivered_]) {
                    deliver_(delivered_);
                    ++delivered_;
                }
            } catch (...) {
                // Fail locks the same mutex, which is not recursive, so it must be released first.
                lock.unlock();
                Fail(std::current_exception());
                return;
            }
            lock.unlock();
            canStart_.notify_all();
        }
    }

    void RethrowFailure() {
        if (failure_) std::rethrow_exception(failure_);
    }

  private:
    void Fail(std::exception_ptr error) {
        {
            const std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::move(error);
            failed_ = true;
        }
        canStart_.notify_all();
    }

    const std::size_t count_;
    const std::size_t window_;
    const std::function<void(std::size_t)>& work_;
    const std::function<void(std::size_t)>& deliver_;
    std::mutex mutex_;
    std::condition_variable canStart_;
    std::vector<bool> done_;
    std::size_t next_ = 0;       // the next item to start
    std::size_t delivered_ = 0;  // items delivered so far
    bool failed_ = false;
    std::exception_ptr failure_;
};

}  // namespace

std::thread StartThread(std::function<void()> work) {
    return std::thread(std::move(work));
}

void RunInOrder(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& deliver, const ThreadStarter& start) {
    // The clamp below needs a lower bound no greater than the upper one, which a count of 0 would
    // break.
    if (count == 0) return;
    const std::size_t threads = std::clamp<std::size_t>(jobs, 1, count);
    // Enough to keep every thread busy while one slow item holds the deliveries up.
    OrderedRun run(count, 4 * threads, work, deliver);
    std::vector<std::thread> helpers;
    // With the room reserved, push_back can't fail to allocate while holding a started thread;
    // destroying a joinable thread would end the process.
    helpers.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.push_back(start([&run] { run.Worker(); }));
        } catch (const std::exception&) {
            // std::system_error under a process limit (or no memory for a stack): the threads
            // that started share the batch.
            break;
        }
    }
    run.Worker();
    for (auto& helper : helpers) helper.join();
    run.RethrowFailure();
}

}  // namespace hgm::cli
