#include "records.h"

#include <pybind11/numpy.h>

#include <cstring>
#include <optional>
#include <string>

#include "hgm/hex_color.h"
#include "text.h"
#include "vcl/icc_profile.h"

namespace py = pybind11;

namespace hgm::python {
py::array_t<std::uint64_t> CountArray(std::span<const std::uint64_t> counts) {
    py::array_t<std::uint64_t> array(static_cast<py::ssize_t>(counts.size()));
    std::memcpy(array.mutable_data(), counts.data(), counts.size_bytes());
    return array;
}

py::dict ChannelStatsRecord(const ChannelStats& s) {
    py::dict record;
    record["min"] = s.min;
    record["max"] = s.max;
    record["mean"] = s.mean;
    record["stddev"] = s.stddev;
    record["median"] = s.median;
    record["p1"] = s.p1;
    record["p5"] = s.p5;
    record["p25"] = s.p25;
    record["p75"] = s.p75;
    record["p95"] = s.p95;
    record["p99"] = s.p99;
    record["entropy"] = s.entropy;
    record["peak"] = s.peak;
    record["peak_level"] = s.peakLevel;
    return record;
}

namespace {

void AddFacts(py::dict& record, const vcl::TPictureFacts& facts) {
    record["format"] = vcl::PictureFormatName(facts.Format);
    record["file_bytes"] = facts.FileBytes;
    record["width"] = facts.Width;
    record["height"] = facts.Height;
    record["color_type"] = vcl::ColorTypeName(facts.ColorType);
    record["bits_per_sample"] = facts.BitsPerSample;
    record["alpha"] = facts.Alpha;
}

// A picture with alpha: its pixels of alpha 0 and of alpha 1 to 254.
void AddAlphaShare(py::dict& record, const std::optional<AlphaShare>& share) {
    if (!share) return;
    record["transparent_pixels"] = share->transparent;
    record["translucent_pixels"] = share->translucent;
}

}  // namespace

int DepthOf(int depth) {
    if (depth != 8 && depth != 16) {
        throw py::value_error("depth: " + std::to_string(depth) + " is not 8 or 16");
    }
    return depth;
}

namespace {

// "levels" (and "depth_note") of an analysis at depth 16.
void AddLevels(py::dict& record, const PictureAnalysis& analysis) {
    if (!analysis.deep) return;
    record["levels"] = analysis.deep->levels;
    if (!analysis.deep->note.empty()) record["depth_note"] = analysis.deep->note;
}

}  // namespace

AlphaMode AlphaModeOf(const std::string& name) {
    if (name == "ignore") return AlphaMode::Ignore;
    if (name == "skip") return AlphaMode::Skip;
    if (name == "channel") return AlphaMode::Channel;
    throw py::value_error("alpha: '" + name + "' is not ignore, skip or channel");
}

py::dict HistogramRecord(const std::string& file, const PictureAnalysis& analysis) {
    py::dict record;
    record["file"] = FileText(file);
    record["width"] = analysis.width;
    record["height"] = analysis.height;
    record["pixels"] = analysis.pixels;
    AddLevels(record, analysis);
    const bool deep = analysis.deep && analysis.deep->bits > 8;
    for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
        record[kChannelNames[c]] =
            deep ? CountArray(analysis.deep->counts[c]) : CountArray(analysis.counts[c]);
    }
    AddAlphaShare(record, analysis.alpha);
    record["stats"] = StatsRecord(analysis);
    if (deep) {
        py::dict stats = record["stats"];
        for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
            stats[kChannelNames[c]] = ChannelStatsRecord(analysis.deep->stats[c]);
        }
    }
    if (analysis.alphaCounts) {
        record["alpha"] = CountArray(*analysis.alphaCounts);
        py::dict stats = record["stats"];
        stats["alpha"] = ChannelStatsRecord(analysis.alphaStats);
    }
    return record;
}

py::dict StatsRecord(const PictureAnalysis& analysis) {
    py::dict record;
    for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
        record[kChannelNames[c]] = ChannelStatsRecord(analysis.stats[c]);
    }
    return record;
}

py::dict ColorsRecord(const std::string& file, const PictureAnalysis& analysis, bool withTop,
                      AlphaMode alpha) {
    py::dict record;
    record["file"] = FileText(file);
    record["colors"] = analysis.distinct.value_or(0);
    if (analysis.deep && analysis.deep->distinct) record["colors"] = *analysis.deep->distinct;
    AddLevels(record, analysis);
    if (alpha == AlphaMode::Skip) record["pixels"] = analysis.pixels;
    AddAlphaShare(record, analysis.alpha);
    if (withTop) {
        py::list top;
        for (const ColorCount& c : analysis.top) {
            py::dict entry;
            entry["color"] = analysis.rgbaColors ? HexColorAlpha(c.color) : HexColor(c.color);
            entry["count"] = c.count;
            entry["share"] = analysis.pixels == 0 ? 0.0
                                                  : static_cast<double>(c.count) /
                                                        static_cast<double>(analysis.pixels);
            top.append(entry);
        }
        record["top"] = top;
    }
    return record;
}

py::dict InfoRecord(const std::string& file, const PictureInfo& info, bool withPalette) {
    py::dict record;
    record["file"] = FileText(file);
    AddFacts(record, info.facts);
    record["transparent_index"] = info.facts.TransparentIndex
                                      ? py::object(py::int_(*info.facts.TransparentIndex))
                                      : py::none();
    const std::optional<std::string> icc = vcl::IccProfileDescription(info.facts.IccProfile);
    record["icc"] = icc ? py::object(py::str(*icc)) : py::none();
    record["frames"] = info.facts.Frames;
    AddAlphaShare(record, info.alpha);
    if (info.alpha) record["opaque"] = info.alpha->Opaque();
    record["palette_entries"] =
        info.paletteEntries ? py::object(py::int_(*info.paletteEntries)) : py::none();
    py::dict texts;
    texts["palette"] = info.paletteText;
    texts["pixels"] = info.pixelText;
    texts["bytes"] = info.byteText;
    texts["bits"] = info.bitText;
    record["texts"] = texts;
    if (withPalette) {
        if (info.palette.empty()) {
            record["palette"] = py::none();
        } else {
            py::list palette;
            for (const PaletteEntryUse& entry : info.palette) {
                py::dict item;
                item["index"] = entry.index;
                item["color"] = HexColor(entry.rgb);
                item["count"] = entry.pixels;
                palette.append(item);
            }
            record["palette"] = palette;
        }
    }
    return record;
}

py::dict FactsRecord(const std::string& file, const vcl::TPictureFacts& facts) {
    py::dict record;
    record["file"] = FileText(file);
    AddFacts(record, facts);
    record["frames"] = facts.Frames;
    return record;
}

}  // namespace hgm::python
