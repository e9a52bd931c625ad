#pragma once
// The images a batch command works on: its arguments, then the names of --files-from FILE (one a
// line, or NUL-separated with --null; "-" reads the list from standard input). "-" as an image
// is standard input itself, which can be read only once.
#include <string>
#include <vector>

#include "cli/args.h"

namespace hgm::cli {

inline const OptionSpec kFilesFromOption{"--files-from", "", true};
inline const OptionSpec kNullOption{"--null", "-0", false};

// Raises UsageError when there is no image at all (unless a list was given, which may be
// empty), when --null comes without --files-from and when standard input is asked for twice;
// vcl::EStreamError naming the list when it cannot be read.
std::vector<std::string> ImageArguments(const Args& args);

}  // namespace hgm::cli
