#pragma once
// Options that several commands share, checked and turned into values.
#include <cstdint>
#include <optional>
#include <string>

#include "cli/args.h"
#include "vcl/image_limits.h"
#include "vcl/picture_file.h"

namespace hgm::cli {

inline const OptionSpec kMaxPixelsOption{"--max-pixels", "", true};
inline const OptionSpec kJobsOption{"--jobs", "-j", true};
inline const OptionSpec kOutputOption{"--output", "-o", true};
inline const OptionSpec kFormatOption{"--format", "", true};
inline const OptionSpec kMaxMemoryOption{"--max-memory", "", true};
inline const OptionSpec kStrictOption{"--strict", "", false};

// --max-pixels N: from 1 to 2^31 - 1, since the analyses count pixels in signed 32-bit integers.
vcl::TImageLimits LimitsOption(const Args& args);
// -j N: from 1 to 256; the default is the number of CPUs the process may use (UsableCpus).
unsigned JobsOption(const Args& args);
// --max-memory SIZE (K, M or G suffixes); the default is half of the physical memory.
std::uint64_t MemoryBudgetOption(const Args& args);
// -o DIR when given; raises UsageError for an empty name.
std::optional<std::string> OutputFolderOption(const Args& args);
// --format bmp|png, `fallback` when absent.
vcl::TPictureFormat FormatOption(const Args& args, vcl::TPictureFormat fallback);

}  // namespace hgm::cli
