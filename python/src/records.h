#pragma once
// Results as Python values under the names of the tool's JSON records (docs/output.md): dicts,
// with each channel's counts as a numpy uint64 array of 256.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>
#include <string>

#include "hgm/picture_analysis.h"
#include "hgm/picture_info.h"

namespace hgm::python {

// Counts as a numpy uint64 array of their length: a view of them when `owner` holds them (it
// is then kept for as long as the array lives), else a copy, which Python then owns.
pybind11::array_t<std::uint64_t> CountArray(std::span<const std::uint64_t> counts,
                                            pybind11::handle owner = {});
// {"min", "max", "mean", "stddev", "median", "p1", ..., "peak", "peak_level"}
pybind11::dict ChannelStatsRecord(const ChannelStats& stats);
// {"file", "width", "height", "pixels", "red", "green", "blue", "bright", "stats"}; a picture
// with alpha adds "transparent_pixels" and "translucent_pixels" (so do the colors and info
// records), and AlphaMode::Channel the counts "alpha" with their stats.
// The counts are views of the analysis's own when `owner` holds it (see CountArray).
pybind11::dict HistogramRecord(const std::string& file, const PictureAnalysis& analysis,
                               pybind11::handle owner = {});
// {"red": {"min", "max", "mean", ...}, "green", "blue", "bright"}
pybind11::dict StatsRecord(const PictureAnalysis& analysis);
// {"file", "colors"}, and "top" when the analysis looked for top colours; "pixels" (those
// counted) when the transparent ones were skipped.
pybind11::dict ColorsRecord(const std::string& file, const PictureAnalysis& analysis, bool withTop,
                            AlphaMode alpha = AlphaMode::Ignore);
// {"file", "format", "file_bytes", ..., "texts"}, and "palette" when asked.
pybind11::dict InfoRecord(const std::string& file, const PictureInfo& info, bool withPalette);
// "ignore", "skip" or "channel", as the tool's --alpha; raises ValueError for another name.
// 8 or 16, as the depth= keyword takes it; raises ValueError for any other.
int DepthOf(int depth);
AlphaMode AlphaModeOf(const std::string& name);
// What load returns beside the pixels: the file's facts and its dimensions.
pybind11::dict FactsRecord(const std::string& file, const vcl::TPictureFacts& facts);

}  // namespace hgm::python
