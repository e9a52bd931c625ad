#pragma once
// How a batch command prints its records: text for people, one JSON value, NDJSON, CSV, or
// nothing but errors.
#include "cli/args.h"

namespace hgm::cli {

enum class OutputMode { Text, Json, Ndjson, Csv, Quiet };

inline const TOptionSpec kJsonOption{"--json", "", false};
inline const TOptionSpec kNdjsonOption{"--ndjson", "", false};
inline const TOptionSpec kCsvOption{"--csv", "", false};
inline const TOptionSpec kQuietOption{"--quiet", "-q", false};

// Raises EUsageError when more than one of the four is given.
OutputMode OutputModeOption(const TArgs& args);

}  // namespace hgm::cli
