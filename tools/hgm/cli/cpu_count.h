#pragma once
// How many CPUs the process may use: the CPUs of its affinity mask, or fewer when its control
// group's CPU quota allows less time than that. std::thread::hardware_concurrency counts every
// CPU of the machine, so under a mask of 3 CPUs a batch ran 15 threads that took turns.
#include <optional>
#include <string_view>

namespace hgm::cli {

// The CPUs a cgroup v2 cpu.max text ("QUOTA PERIOD" in microseconds, or "max PERIOD") grants,
// rounded up: "300000 100000" is 3, "150000 100000" is 2. nullopt for "max" (no quota) and for
// anything malformed.
std::optional<unsigned> CpusOfQuota(std::string_view text);

// The smaller of the affinity mask's CPUs and the quota's of the process's control group and its
// ancestors; at least 1.
unsigned UsableCpus();

}  // namespace hgm::cli
