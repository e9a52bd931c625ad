// The batch's memory budget: refusals, waiting, order of service, and the expected peak.
#include "cli/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "case_name.h"
#include "vcl/exception.h"

namespace hgm::cli {
namespace {

// Budgets of a few bytes are enough to test granting, queueing and giving back, since Reserve only
// counts and allocates nothing for the caller. A reservation holds its bytes until it is released,
// replaced or destroyed, and the tests read the totals through InUse and PeakInUse. Where threads
// are involved, the number waiting serves as the signal to go on, so no test depends on sleeping.
// The later tests cover the arithmetic of the expected peak and the parsing of sizes.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Returns once that many requests are queued, which fixes the order of events for the caller. It
// spins without a time limit, so a request that is granted or refused instead of queued would hang
// the test.
void WaitUntilWaiting(const MemoryBudget& budget, std::uint64_t count) {
    while (budget.Waiting() < count) std::this_thread::yield();
}

TEST(MemoryBudget, AFileAloneOverTheBudgetIsRefusedWithItsNeedAndTheBudget) {
    struct Row {
        std::uint64_t budget;
        std::uint64_t need;
        const char* message;  // nullptr: granted
    };
    // A need equal to the budget is granted. In the message the need is rounded up and the budget
    // down: 10 MiB and one byte reads as 11, and a budget of 1.5 MiB reads as 1.
    const Row rows[] = {
        {10 * kMiB, 10 * kMiB, nullptr},
        {10 * kMiB, 10 * kMiB + 1, "needs 11 MiB, more than the memory budget of 10 MiB"},
        {1024, 5 * kMiB, "needs 5 MiB, more than the memory budget of 0 MiB"},
        {kMiB + kMiB / 2, 2 * kMiB, "needs 2 MiB, more than the memory budget of 1 MiB"},
    };
    for (const Row& row : rows) {
        MemoryBudget budget(row.budget);
        if (row.message == nullptr) {
            const auto held = budget.Reserve(row.need);
            EXPECT_EQ(budget.InUse(), row.need);
            continue;
        }
        // A need above the whole budget must throw at once, as no release could ever make room for
        // it.
        try {
            (void)budget.Reserve(row.need);
            ADD_FAILURE() << "granted " << row.need;
        } catch (const vcl::EOutOfMemory& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
        EXPECT_EQ(budget.InUse(), 0u);
    }
}

TEST(MemoryBudget, AFileWaitsUntilTheBytesItNeedsAreGivenBack) {
    MemoryBudget budget(100);
    auto first = budget.Reserve(60);
    std::atomic<bool> granted{false};
    std::thread second([&] {
        const auto held = budget.Reserve(60);
        granted = true;
    });
    WaitUntilWaiting(budget, 1);
    // Meaningful only because the second request is known to be queued: 60 + 60 is over 100.
    EXPECT_FALSE(granted);
    first.Release();
    second.join();
    EXPECT_TRUE(granted);
    EXPECT_EQ(budget.InUse(), 0u);
    // A peak of 120 would mean that both were held together.
    EXPECT_EQ(budget.PeakInUse(), 60u);
}

TEST(MemoryBudget, FilesAreServedInTheOrderTheyAsk) {
    // A small file that would fit waits behind a large one, so the large one is not starved.
    MemoryBudget budget(100);
    auto held = budget.Reserve(50);
    std::vector<int> order;
    std::mutex mutex;
    auto ask = [&](std::uint64_t bytes, int name) {
        // The size and name are copied because they are parameters of ask, which returns while the
        // thread is still running. The rest is captured by reference and outlives the joins.
        return std::thread([&, bytes, name] {
            const auto got = budget.Reserve(bytes);
            // The name is recorded while the reservation is still held. The small request cannot
            // be granted before the large one ends, so the order is certain and not a race for the
            // mutex.
            const std::lock_guard lock(mutex);
            order.push_back(name);
        });
    };
    std::thread large = ask(80, 1);
    WaitUntilWaiting(budget, 1);
    // 50 + 30 would fit, but the small file is behind the large one; 80 + 30 do not, so the
    // small one is granted only once the large one is done.
    std::thread small = ask(30, 2);
    WaitUntilWaiting(budget, 2);
    EXPECT_EQ(budget.InUse(), 50u) << "the small file waits behind the large one";
    held.Release();
    large.join();
    small.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(MemoryBudget, ManyThreadsNeverHoldMoreThanTheBudget) {
    MemoryBudget budget(100);
    std::vector<std::thread> threads;
    std::atomic<int> done{0};
    for (int i = 0; i < 16; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 50; ++k) {
                // Sizes run from 20 to 69, so each fits alone and none is refused, while many
                // pairs exceed 100 and have to wait.
                const auto held = budget.Reserve(static_cast<std::uint64_t>(20 + (i * 7 + k) % 50));
                EXPECT_LE(budget.InUse(), 100u);
            }
            ++done;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(done, 16);
    EXPECT_LE(budget.PeakInUse(), 100u);
    EXPECT_EQ(budget.InUse(), 0u);
}

TEST(MemoryBudget, ReservationsMoveAndReleaseOnce) {
    MemoryBudget budget(100);
    MemoryBudget::Reservation outer;
    {
        auto inner = budget.Reserve(30);
        outer = std::move(inner);
        inner.Release();  // moved from: gives nothing back
        EXPECT_EQ(budget.InUse(), 30u);
    }
    EXPECT_EQ(budget.InUse(), 30u);
    // The new 40 are reserved before the assignment gives up the old 30, so 70 are in use for a
    // moment. If both did not fit, this line would wait for itself.
    outer = budget.Reserve(40);  // the old 30 go back
    EXPECT_EQ(budget.InUse(), 40u);
    outer.Release();
    // A second release gives nothing back, so the total cannot fall below zero.
    outer.Release();
    EXPECT_EQ(budget.InUse(), 0u);
}

TEST(MemoryBudget, ExpectedPeakCountsThePictureItsCopiesAndTheWorkingCopy) {
    auto layout = [](vcl::TPixelFormat format, int width, int height) {
        vcl::TPictureLayout l;
        l.Format = format;
        l.Width = width;
        l.Height = height;
        return l;
    };
    struct Row {
        const char* what;
        vcl::TPictureLayout layout;
        // The first number multiplies the decoded picture's bytes, the second counts 24-bit
        // working copies. For the 1-bit row, 2 x 16 x 10 = 320 and 300 x 10 = 3000.
        PeakShape shape;
        std::uint64_t expected;
    };
    const Row rows[] = {
        // 24-bit: rows of 300 bytes; the working copy is the picture itself.
        {"24-bit", layout(vcl::pf24bit, 100, 10), {1, 1}, 3000 + kScratchBytes},
        // 8-bit: 100-byte rows, and a 24-bit copy of 300-byte rows.
        {"8-bit", layout(vcl::pf8bit, 100, 10), {1, 1}, 1000 + 3000 + kScratchBytes},
        // 1-bit rows of 100 pixels pad to 16 bytes.
        {"1-bit, two copies", layout(vcl::pf1bit, 100, 10), {2, 1}, 320 + 3000 + kScratchBytes},
        {"32-bit, no working copy", layout(vcl::pf32bit, 100, 10), {1, 0}, 4000 + kScratchBytes},
        // 16384 x 16384 RGBA as decoded: 1 GiB, plus 768 MiB of 24-bit copy.
        {"a 16384 x 16384 header",
         layout(vcl::pf32bit, 16384, 16384),
         {1, 1},
         (std::uint64_t{1} << 30) + 768 * kMiB + kScratchBytes},
        {"a header no decoder would pass saturates",
         layout(vcl::pf32bit, 1 << 30, 1 << 30),
         {4, 2},
         std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ExpectedPeakBytes(row.layout, row.shape), row.expected) << row.what;
    }
}

// No value means the text is refused.
struct SizeRow {
    const char* text;
    std::optional<std::uint64_t> value;
};

void PrintTo(const SizeRow& row, std::ostream* out) {
    *out << '\'' << row.text << '\'';
}

class MemorySize : public ::testing::TestWithParam<SizeRow> {};

TEST_P(MemorySize, TakesSuffixes) {
    EXPECT_EQ(ParseMemorySize(GetParam().text), GetParam().value);
}

// Suffixes are powers of 1024 in either case, with an optional B or iB after the letter. Zero is
// refused like malformed text.
const SizeRow kSizeRows[] = {
    {"4096", 4096},
    {"1K", 1024},
    {"1k", 1024},
    {"512M", 512 * kMiB},
    {"512MiB", 512 * kMiB},
    {"2G", std::uint64_t{2} << 30},
    {"2gb", std::uint64_t{2} << 30},
    {"0", std::nullopt},
    {"", std::nullopt},
    {"M", std::nullopt},
    {"1.5G", std::nullopt},
    {"-1G", std::nullopt},
    {"1T", std::nullopt},
    {"1iB", std::nullopt},
    {"99999999999999G", std::nullopt},  // does not fit in 64 bits
};

// Googletest wants unique names of letters, digits and underscores, which texts such as "1.5G" or
// the empty one are not as they stand.
std::string SizeName(const ::testing::TestParamInfo<SizeRow>& row) {
    return fixtures::CaseName(row.param.text);
}

INSTANTIATE_TEST_SUITE_P(MemoryBudget, MemorySize, ::testing::ValuesIn(kSizeRows), SizeName);

TEST(MemoryBudget, TheDefaultIsSomeMemory) {
    // The amount depends on the machine, so only zero can be ruled out.
    EXPECT_GE(DefaultMemoryBudget(), 1u);
}

}  // namespace
}  // namespace hgm::cli
