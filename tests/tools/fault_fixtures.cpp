/*
 * Builds pictures of a chosen size and records the state of a folder, so that a test can compare
 * what was there before a run with what is there after it. A picture is filled row by row in
 * memory and saved as PNG. A snapshot maps relative paths to short descriptions, and the search
 * for leftover temporaries works on such a snapshot, not on the disk.
 */
#include "fault_fixtures.h"

#include <functional>
#include <random>
#include <vector>

#include "tool_runner.h"
#include "vcl/bitmap.h"
#include "vcl/picture_file.h"

namespace hgm_test {

void WriteSizedPng(const std::filesystem::path& path, int width, int height, bool noise,
                   std::uint32_t seed) {
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf24bit);
    bitmap.SetSize(width, height);
    // The standard fixes the output of mt19937, so a given seed draws the same picture on every
    // platform.
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            if (noise) {
                row[3 * x] = static_cast<std::uint8_t>(random());  // blue
                row[3 * x + 1] = 200;
                row[3 * x + 2] = 10;
            } else {
                row[3 * x] = 40;
                // Seeds 1 to 5 keep both samples within a byte: green runs from 225 down to 105
                // and red from 50 up to 250. At 6 red would be 300 and wrap to 44.
                row[3 * x + 1] = static_cast<std::uint8_t>(255 - 30 * seed);
                row[3 * x + 2] = static_cast<std::uint8_t>(50 * seed);
            }
        }
    }
    vcl::SavePictureToFile(bitmap, path.string(), vcl::TPictureFormat::Png);
}

Snapshot TakeSnapshot(const std::filesystem::path& folder) {
    Snapshot snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        // Links are tested first, because is_directory and is_regular_file follow them and would
        // describe the target instead.
        if (entry.is_symlink()) {
            snapshot[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            snapshot[name] = "<folder>";
        } else if (entry.is_regular_file()) {
            // Size and hash: enough to tell contents apart, short enough to print.
            const std::string contents = ReadFile(entry.path());
            // std::hash is only sure to repeat within one run of the program, so snapshots are for
            // comparing in the same process, not for storing.
            snapshot[name] = std::to_string(contents.size()) + " bytes #" +
                             std::to_string(std::hash<std::string>{}(contents));
        } else {
            snapshot[name] = "<special>";
        }
    }
    return snapshot;
}

std::vector<std::string> Temporaries(const Snapshot& snapshot) {
    std::vector<std::string> found;
    for (const auto& [name, contents] : snapshot) {
        // Keys are relative paths, so the leading dot is looked for in the last part alone.
        const std::string base = std::filesystem::path(name).filename().string();
        if (base.starts_with(".") && base.find(".tmp-") != std::string::npos) {
            found.push_back(name);
        }
    }
    return found;
}

}  // namespace hgm_test
