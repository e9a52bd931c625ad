#pragma once
// What the fault tests need besides the small pictures: pictures of a chosen size, and a record of
// every file under a folder, to show what a run changed.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hgm_test {

// A width x height 24-bit PNG: one flat colour whose red and green follow `seed` (1 to 5), or
// (noise) fixed red and green over blue drawn at random from `seed`.
void WriteSizedPng(const std::filesystem::path& path, int width, int height, bool noise,
                   std::uint32_t seed = 1);

// Every entry under `folder` by relative path: a file's size and hash, "<folder>" for a folder, and
// "-> TARGET" for a symbolic link. Temporaries (".NAME.tmp-...") show up like any other file.
using Snapshot = std::map<std::string, std::string>;
Snapshot TakeSnapshot(const std::filesystem::path& folder);

// The entries of `snapshot` whose names look like a temporary of the atomic writer.
std::vector<std::string> Temporaries(const Snapshot& snapshot);

}  // namespace hgm_test
