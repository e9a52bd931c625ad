#pragma once
// How a batch command prints its records: text for people, one JSON value, NDJSON, CSV, or
// nothing but errors.
#include "cli/args.h"

namespace hgm::cli {

enum class OutputMode { Text, Json, Ndjson, Csv, Quiet };

inline const OptionSpec kJsonOption{"--json", "", false};
inline const OptionSpec kNdjsonOption{"--ndjson", "", false};
inline const OptionSpec kCsvOption{"--csv", "", false};
inline const OptionSpec kQuietOption{"--quiet", "-q", false};

// Raises UsageError when more than one of the four is given.
OutputMode OutputModeOption(const Args& args);

}  // namespace hgm::cli
