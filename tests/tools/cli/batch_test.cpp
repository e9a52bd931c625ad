// The batch runner under a process limit: it runs with the threads that started, down to none but
// the calling one, and still delivers every result once and in order.
#include "cli/batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace hgm::cli {
namespace {

// Starts `allowed` threads, then refuses as std::thread does when the process limit is reached.
ThreadStarter LimitedStarter(unsigned allowed, std::shared_ptr<unsigned> started) {
    // The counter is held through a shared pointer, so copies of this starter keep one common
    // count, and the test can still read it once the batch is over.
    return [allowed, started](std::function<void()> work) {
        if (*started >= allowed) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                    "thread creation failed");
        }
        // Counted after the check, so a refused start leaves the number at the threads that really
        // ran.
        ++*started;
        return std::thread(std::move(work));
    };
}

TEST(RunInOrder, RunsEveryItemWithTheThreadsThatStarted) {
    struct Row {
        unsigned jobs;
        unsigned allowed;  // threads the system lets start besides the calling one
    };
    const Row rows[] = {{8, 100}, {8, 3}, {8, 1}, {8, 0}, {1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "-j " << row.jobs << ", " << row.allowed << " allowed");
        constexpr std::size_t kItems = 50;
        // Counts rather than flags, so an item that runs twice shows as 2. Each int is its own
        // memory location, so threads working on different items need no lock here.
        std::vector<int> worked(kItems, 0);
        // Appended to without a lock, which holds only while RunInOrder makes one delivery at a
        // time.
        std::vector<std::size_t> delivered;
        std::mutex mutex;
        std::set<std::thread::id> threads;
        auto started = std::make_shared<unsigned>(0);
        RunInOrder(
            kItems, row.jobs,
            [&](std::size_t i) {
                {
                    const std::lock_guard lock(mutex);
                    threads.insert(std::this_thread::get_id());
                }
                ++worked[i];
            },
            [&](std::size_t i) { delivered.push_back(i); }, LimitedStarter(row.allowed, started));
        EXPECT_EQ(worked, std::vector<int>(kItems, 1)) << "each item once";
        std::vector<std::size_t> inOrder(kItems);
        for (std::size_t i = 0; i < kItems; ++i) inOrder[i] = i;
        EXPECT_EQ(delivered, inOrder);
        // The calling thread is one of the jobs: 8 jobs with 100 allowed start 7 helpers, 8 with 3
        // allowed start 3, and 1 job starts none.
        EXPECT_EQ(*started, std::min(row.allowed, row.jobs - 1));
        // An upper bound only, as a helper may start and find no item left.
        EXPECT_LE(threads.size(), 1 + *started);
        if (*started == 0) {
            EXPECT_EQ(threads, std::set<std::thread::id>{std::this_thread::get_id()})
                << "without helpers the calling thread does the work";
        }
    }
}

TEST(RunInOrder, AFailureStopsTheBatchAndComesBackWithOrWithoutHelpers) {
    for (const unsigned allowed : {0u, 3u}) {
        SCOPED_TRACE(allowed);
        std::vector<std::size_t> delivered;
        // The exception may arise on a helper, yet it has to reach the caller of RunInOrder with
        // its type intact.
        EXPECT_THROW(RunInOrder(
                         20, 4,
                         [](std::size_t i) {
                             if (i == 5) throw std::runtime_error("broken");
                         },
                         [&](std::size_t i) { delivered.push_back(i); },
                         LimitedStarter(allowed, std::make_shared<unsigned>(0))),
                     std::runtime_error);
        // Item 5 fails, so at most items 0 to 4 come out; fewer is allowed, since the batch may
        // stop before they are delivered.
        ASSERT_LE(delivered.size(), 5u) << "nothing after the failed item is delivered";
        for (std::size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], i);
    }
}

}  // namespace
}  // namespace hgm::cli
