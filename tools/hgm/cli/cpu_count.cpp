/*
 * Works out a CPU count from two kinds of limit and keeps the smallest. It starts with the
 * affinity mask, then walks from the process's control group up to the root, lowering the count by
 * each quota it can read. A file that is missing or can't be parsed sets no limit, so the same
 * path serves systems without control groups.
 */
#include "cli/cpu_count.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>

namespace hgm::cli {
namespace {

std::optional<std::uint64_t> Number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Accepts only text that is digits throughout: empty text, a sign, a trailing character or a
    // number beyond 64 bits all give nothing.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

unsigned AffinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    // Reached when the call fails, for example because the kernel's mask is larger than cpu_set_t.
    // hardware_concurrency may return 0 for unknown, hence the 1.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : cores;
}

// The group's path below /sys/fs/cgroup, from the "0::PATH" line of /proc/self/cgroup (the
// unified hierarchy); empty when the process is in none.
std::string ControlGroupPath() {
    const std::string text = ReadFile("/proc/self/cgroup");
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (line.substr(0, 3) == "0::") return std::string(line.substr(3));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return {};
}

}  // namespace

std::optional<unsigned> CpusOfQuota(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    const auto space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view quotaText = text.substr(0, space);
    const auto period = Number(text.substr(space + 1));
    if (!period || *period == 0) return std::nullopt;
    if (quotaText == "max") return std::nullopt;
    const auto quota = Number(quotaText);
    if (!quota || *quota == 0) return std::nullopt;
    // Rounds up without first adding to the quota, which could overflow: 250000 over 100000 is 2
    // plus 1 for the remainder, so 3.
    const std::uint64_t cpus = *quota / *period + (*quota % *period != 0 ? 1 : 0);
    // The cap of 65536 keeps a huge quota from being truncated by the cast.
    return static_cast<unsigned>(std::min<std::uint64_t>(cpus, 1u << 16));
}

unsigned UsableCpus() {
    unsigned cpus = AffinityCpus();
    // A quota anywhere up the hierarchy bounds the group; inside a container the group's own
    // path is "/" and the files sit at the top.
    std::string group = ControlGroupPath();
    // For /a/b the folders read are those of /a/b, /a and then the top. With 8 CPUs in the mask
    // and quotas worth 4 and 2 on the way, the result is 2.
    for (;;) {
        const std::string folder = "/sys/fs/cgroup" + (group == "/" ? std::string() : group);
        if (const auto quota = CpusOfQuota(ReadFile(folder + "/cpu.max"))) {
            cpus = std::min(cpus, *quota);
        }
        if (group.empty() || group == "/") break;
        const auto slash = group.rfind('/');
        group = slash == 0 || slash == std::string::npos ? "/" : group.substr(0, slash);
    }
    return std::max(cpus, 1u);
}

}  // namespace hgm::cli
