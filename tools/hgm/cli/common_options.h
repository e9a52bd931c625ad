#pragma once
// Options that several commands share, checked and turned into values.
#include <cstdint>
#include <optional>
#include <string>

#include "cli/args.h"
#include "vcl/image_limits.h"
#include "vcl/picture_file.h"

namespace hgm::cli {

inline const TOptionSpec kMaxPixelsOption{"--max-pixels", "", true};
inline const TOptionSpec kJobsOption{"--jobs", "-j", true};
inline const TOptionSpec kOutputOption{"--output", "-o", true};
inline const TOptionSpec kFormatOption{"--format", "", true};
inline const TOptionSpec kMaxMemoryOption{"--max-memory", "", true};
inline const TOptionSpec kStrictOption{"--strict", "", false};

// --max-pixels N: from 1 to 2^31 - 1, since the analyses count pixels in signed 32-bit integers.
vcl::TImageLimits LimitsOption(const TArgs& args);
// -j N: from 1 to 256; the default is the number of cores.
unsigned JobsOption(const TArgs& args);
// --max-memory SIZE (K, M or G suffixes); the default is half of the physical memory.
std::uint64_t MemoryBudgetOption(const TArgs& args);
// -o DIR when given; raises EUsageError for an empty name.
std::optional<std::string> OutputFolderOption(const TArgs& args);
// --format bmp|png, `fallback` when absent.
vcl::TPictureFormat FormatOption(const TArgs& args, vcl::TPictureFormat fallback);

}  // namespace hgm::cli
