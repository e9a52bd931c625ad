#pragma once
// PeakGrowth: how far this process's peak resident size rose while some work ran, for tests that
// bound what a decoder or an analysis holds. Held: what holding some bytes costs in this build.
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace fixtures {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// What holding `bytes` costs: AddressSanitizer keeps a shadow byte for every eight.
inline std::uint64_t Held(std::uint64_t bytes) {
    return kAddressSanitizer ? bytes + bytes / 8 : bytes;
}

inline std::uint64_t StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::string(field).size()));
    }
    return 0;
}

// The growth in bytes; nullopt where the peak cannot be reset.
inline std::optional<std::uint64_t> PeakGrowth(const std::function<void()>& work) {
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        if (!reset.flush()) return std::nullopt;
    }
    const std::uint64_t before = StatusKiB("VmRSS:");
    work();
    const std::uint64_t peak = StatusKiB("VmHWM:");
    return peak > before ? (peak - before) * 1024 : 0;
}

}  // namespace fixtures
