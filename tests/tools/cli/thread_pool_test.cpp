// The pool under a process limit: it runs with the threads that started, down to none.
#include "cli/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace hgm::cli {
namespace {

// Starts `allowed` threads, then refuses as std::thread does when the process limit is reached.
ThreadStarter LimitedStarter(unsigned allowed) {
    // Held through a shared pointer because std::function copies its callable: every copy of the
    // starter must draw on the same allowance. The counter is not atomic, so threads must be
    // started one at a time.
    auto started = std::make_shared<unsigned>(0);
    return [allowed, started](std::function<void()> work) {
        if (*started >= allowed) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "thread creation failed");
        }
        // Never counted down, so the limit is on threads started in all, not on those alive.
        ++*started;
        return std::thread(std::move(work));
    };
}

TEST(ThreadPool, RunsEveryTaskWithTheThreadsThatStarted) {
    struct Row {
        unsigned asked;
        unsigned allowed;
    };
    // Room to spare, too few, a single one and none: the pools should report 8, 3, 1, 0 and 0
    // threads.
    const Row rows[] = {{8, 100}, {8, 3}, {8, 1}, {8, 0}, {1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.asked << " asked, " << row.allowed << " allowed");
        std::atomic<int> ran{0};
        std::atomic<int> followUps{0};
        std::mutex mutex;
        std::set<std::thread::id> threads;
        {
            TThreadPool pool(row.asked, LimitedStarter(row.allowed));
            EXPECT_EQ(pool.Threads(), std::min(row.asked, row.allowed));
            for (int i = 0; i < 50; ++i) {
                pool.Submit([&] {
                    {
                        // std::set is not safe for concurrent inserts. The lock ends before the
                        // task submits its follow-up.
                        const std::lock_guard lock(mutex);
                        threads.insert(std::this_thread::get_id());
                    }
                    ++ran;
                    // Submitted from inside a running task, so Wait must also cover work that
                    // appears while it waits; otherwise followUps could fall short of 50.
                    pool.SubmitNext([&] { ++followUps; });  // as the report does per image
                });
            }
            pool.Wait();
            EXPECT_EQ(ran, 50);
            EXPECT_EQ(followUps, 50);
        }
        if (row.allowed == 0) {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()})
                << "without workers the calling thread runs the work";
        } else {
            // At most, not exactly: a quick worker may take several tasks and leave another with
            // none.
            EXPECT_LE(threads.size(), std::min(row.asked, row.allowed));
            EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
        }
    }
}

TEST(ThreadPool, ATaskFailureComesBackFromWaitWithOrWithoutWorkers) {
    for (const unsigned allowed : {0u, 2u}) {
        SCOPED_TRACE(allowed);
        TThreadPool pool(2, LimitedStarter(allowed));
        std::atomic<int> ran{0};
        // The failing task goes in first, so the count below shows that a failure does not stop
        // what is queued after it.
        pool.Submit([] { throw std::runtime_error("broken"); });
        pool.Submit([&] { ++ran; });
        EXPECT_THROW(pool.Wait(), std::runtime_error);
        EXPECT_EQ(ran, 1) << "the other tasks still run";
        // A second throw here would escape the test body and fail it.
        pool.Wait();  // the error is reported once
    }
}

}  // namespace
}  // namespace hgm::cli
