// The default number of threads: the cgroup CPU quota's parser, and the affinity mask's bound.
#include "cli/cpu_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace hgm::cli {
namespace {

// Checks the two limits separately: quota texts go straight to the parser, while the affinity test
// narrows the real mask, asks for the count and puts the mask back.
TEST(CpuCount, TheQuotaGrantsItsCpusRoundedUp) {
    struct Row {
        std::string_view text;
        std::optional<unsigned> cpus;
    };
    // 150000 / 100000 is 1.5 and rounds up to 2. No value means no usable limit, which covers
    // "max", malformed text and a zero on either side.
    const Row rows[] = {
        {"300000 100000\n", 3u},
        {"300000 100000", 3u},
        {"150000 100000\n", 2u},
        {"1000 100000\n", 1u},
        {"100000 100000", 1u},
        {"max 100000\n", std::nullopt},
        {"", std::nullopt},
        {"300000", std::nullopt},
        {"300000 0", std::nullopt},
        {"0 100000", std::nullopt},
        {"-5 100000", std::nullopt},
        {"3e5 100000", std::nullopt},
        {"300000 100000 7", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(CpusOfQuota(row.text), row.cpus);
    }
}

TEST(CpuCount, AnAffinityMaskOfOneCpuAllowsOne) {
    cpu_set_t saved;
    CPU_ZERO(&saved);
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    constexpr auto kCpus = static_cast<std::size_t>(CPU_SETSIZE);
    // Picks a CPU already allowed, since CPU 0 may be outside the mask.
    std::size_t first = 0;
    while (first < kCpus && !CPU_ISSET(first, &saved)) ++first;
    ASSERT_LT(first, kCpus);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned cpus = UsableCpus();
    // Restored before the result is judged, so a wrong count cannot leave later tests on one CPU.
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(cpus, 1u);
    EXPECT_GE(UsableCpus(), 1u);
}

}  // namespace
}  // namespace hgm::cli
