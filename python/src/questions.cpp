/*
 * Answers Python's questions about pictures as dicts: one picture in full, two compared, many
 * added up, or the statistics of counts already made. Each picture question first turns its
 * keyword arguments into AnalysisOptions, with the crop and mask resolved once and shared by the
 * pictures it looks at. It then runs the analysis and builds the record from the result. The total
 * collects the paths first and spreads them over threads that hold no GIL and share one sum under
 * a lock. Python objects are therefore handled before those threads start and after they are
 * joined.
 */
#include "questions.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "errors.h"
#include "frames.h"
#include "hgm/analysis_total.h"
#include "hgm/hex_color.h"
#include "hgm/histogram_compare.h"
#include "hgm/picture_analysis.h"
#include "picture_source.h"
#include "records.h"
#include "text.h"

namespace py = pybind11;

namespace hgm::python {
namespace {

// Taken from the library's own default, so that the Python default follows it.
const std::uint64_t kDefaultMaxPixels = vcl::TImageLimits{}.MaxPixels;

// Gives the channels to count beyond the basic four, in the caller's order: red and hue give hue
// alone. An unknown name is a ValueError. The comparison with Bright relies on the four coming
// first in the enumeration.
std::vector<ColorChannel> ChannelsOf(const std::vector<std::string>& names) {
    std::vector<ColorChannel> channels;
    for (const std::string& name : names) {
        const auto channel = ColorChannelByName(name);
        if (!channel) {
            throw py::value_error("'" + name +
                                  "' is not red, green, blue, bright, luma, luma601, hue, "
                                  "saturation or value");
        }
        if (std::find(channels.begin(), channels.end(), *channel) != channels.end()) {
            throw py::value_error("'" + name + "' is named twice");
        }
        // The four are always counted.
        if (*channel > ColorChannel::Bright) channels.push_back(*channel);
    }
    return channels;
}

// crop: "WxH+X+Y" or (x, y, width, height); mask: a path of a mask picture or an HxW array whose
// non-zero values are the pixels counted.
PictureRegion RegionOf(const py::object& crop, const py::object& mask, std::uint64_t maxPixels,
                       std::string& maskName) {
    // A crop or mask left at None stays unset in the region, and AddRegion later reads that as
    // nothing to report.
    PictureRegion region;
    if (!crop.is_none()) {
        if (py::isinstance<py::str>(crop)) {
            region.crop = ParseCropRect(crop.cast<std::string>());
            if (!region.crop) {
                throw py::value_error("crop: '" + crop.cast<std::string>() +
                                      "' is not WxH+X+Y with W and H above 0");
            }
        } else {
            // A tuple or a list will do. The order differs from the text form: (10, 20, 640, 480)
            // is the rectangle written 640x480+10+20. Offsets may be 0, sizes may not.
            const auto box = crop.cast<std::vector<int>>();
            if (box.size() != 4 || box[0] < 0 || box[1] < 0 || box[2] <= 0 || box[3] <= 0) {
                throw py::value_error(
                    "crop is (x, y, width, height) with width and height above "
                    "0, or 'WxH+X+Y'");
            }
            region.crop = CropRect{box[0], box[1], box[2], box[3]};
        }
    }
    if (!mask.is_none()) {
        if (py::isinstance<py::str>(mask) || py::hasattr(mask, "__fspath__")) {
            const std::string path = PathBytes(mask);
            maskName = path;
            // The path is already a C++ string, so reading the mask needs no Python and other
            // threads can run meanwhile. The mask picture is held to the same pixel limit as the
            // pictures.
            py::gil_scoped_release released;
            region.mask =
                std::make_shared<const RegionMask>(RegionMask::FromFile(path, {maxPixels}));
        } else {
            const py::array values = py::array::ensure(mask);
            // A failed ensure gives an empty object instead of throwing, so that is tested before
            // the number of dimensions is read.
            if (!values || values.ndim() != 2) {
                throw py::value_error("a mask is a path of a picture or an HxW array");
            }
            // Going through bool first keeps every non-zero value: cast straight to uint8, 0.5
            // would become 0 and 256 would wrap to 0, and both pixels would be lost. The c_style
            // flag packs the rows, which is why the width serves as the row stride below.
            const py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast> bytes =
                py::array_t<std::uint8_t, py::array::c_style | py::array::forcecast>::ensure(
                    values.attr("astype")("bool"));
            if (!bytes) throw py::value_error("a mask array holds numbers or booleans");
            maskName = "<array>";
            region.mask = std::make_shared<const RegionMask>(RegionMask::FromValues(
                bytes.data(), static_cast<int>(bytes.shape(1)), static_cast<int>(bytes.shape(0)),
                static_cast<std::ptrdiff_t>(bytes.shape(1))));
        }
    }
    return region;
}

void AddRegion(py::dict& record, const PictureRegion& region, const std::string& maskName,
               std::uint64_t pixels) {
    // Without a crop or a mask the record gets no region entry at all.
    if (!region.crop && !region.mask) return;
    py::dict note;
    // Written from the parsed rectangle, so a crop given as a tuple is reported in the same form
    // as one given as text.
    if (region.crop) note["crop"] = CropRectText(*region.crop);
    if (region.mask) note["mask"] = FileText(maskName);
    note["pixels"] = pixels;
    record["region"] = note;
}

// Both dicts are changed in place: counts go into the record under the channel's name, statistics
// under the same name in stats. The achromatic count is added only when hue is among the channels.
void AddChannels(py::dict& record, py::dict& stats,
                 const std::vector<PictureAnalysis::ChannelCounts>& channels,
                 std::uint64_t achromatic) {
    bool hue = false;
    for (const auto& c : channels) {
        const std::string name(ColorChannelName(c.channel));
        record[name.c_str()] = CountArray(c.counts);
        stats[name.c_str()] = ChannelStatsRecord(c.stats);
        hue = hue || c.channel == ColorChannel::Hue;
    }
    if (hue) record["achromatic"] = achromatic;
}

// Everything asked for from one pass: the histogram record with the counts, "colors" with the
// distinct count, "top" and "dominant" when asked, the further channels and the region.
py::object Analysis(const py::object& picture, bool counts, bool distinct, std::size_t top,
                    int dominant, const std::vector<std::string>& channelNames,
                    const py::object& crop, const py::object& mask, const std::string& alpha,
                    const py::object& name, std::uint64_t maxPixels, bool secondThread,
                    const py::object& frames) {
    AnalysisOptions options;
    options.limits.MaxPixels = maxPixels;
    options.alpha = AlphaModeOf(alpha);
    options.secondThread = secondThread;
    // Naming channels turns the counts on even when the caller switched them off, because the
    // channels are reported beside them.
    options.counts = counts || !channelNames.empty();
    // The top colours are reported together with the distinct count, so asking for them asks for
    // it too.
    options.distinct = distinct || top > 0;
    options.topColors = top;
    options.dominantColors = dominant;
    options.channels = ChannelsOf(channelNames);
    std::string maskName;
    options.region = RegionOf(crop, mask, maxPixels, maskName);
    // 0 means that no dominant colours are wanted and passes; the message gives the range for a
    // caller who wants some.
    if (dominant < 0 || dominant > 256) throw py::value_error("dominant is from 1 to 256");
    // Left empty when no name is given, which lets the reading code put in the path, <bytes> or
    // <array>.
    PictureName named{name.is_none() ? std::string() : PathBytes(name)};
    // The callback turns one analysis into one record. It captures the name by reference, so it
    // sees what the name holds when the callback runs and not what it held here.
    return PerFrame(picture, options, named, frames,
                    [&](const PictureAnalysis& analysis, py::handle owner) {
                        py::dict record;
                        if (options.counts) {
                            record = HistogramRecord(named.bytes, analysis, owner);
                            // This refers to the dict inside the record, so what AddChannels
                            // writes to it appears there.
                            py::dict stats = record["stats"];
                            AddChannels(record, stats, analysis.channels, analysis.achromatic);
                        } else {
                            // Without counts the record is built by hand and stays small: the
                            // name, the number of pixels and, when alpha was looked at, the two
                            // alpha counts.
                            record["file"] = FileText(named.bytes);
                            record["pixels"] = analysis.pixels;
                            if (analysis.alpha) {
                                record["transparent_pixels"] = analysis.alpha->transparent;
                                record["translucent_pixels"] = analysis.alpha->translucent;
                            }
                        }
                        if (options.distinct) {
                            // ColorsRecord makes a record of its own; only the colour entries are
                            // taken over, so the fields already set above stay as they are.
                            const py::dict colours = ColorsRecord(named.bytes, analysis, top > 0);
                            record["colors"] = colours["colors"];
                            if (top > 0) record["top"] = colours["top"];
                        }
                        if (dominant > 0) {
                            py::list list;
                            for (const DominantColor& c : analysis.dominant) {
                                py::dict entry;
                                entry["color"] = HexColor(c.color);
                                entry["pixels"] = c.pixels;
                                entry["share"] = c.share;
                                list.append(entry);
                            }
                            record["dominant"] = list;
                        }
                        AddRegion(record, options.region, maskName, analysis.pixels);
                        return record;
                    });
}

// Both pictures are analysed with the same options, so one crop and one mask apply to each. The
// reference is the first argument of each histogram comparison. Repair warnings wait until both
// analyses have succeeded.
py::dict Compare(const py::object& reference, const py::object& picture, const py::object& crop,
                 const py::object& mask, std::uint64_t maxPixels) {
    AnalysisOptions options;
    options.limits.MaxPixels = maxPixels;
    options.distinct = true;
    std::string maskName;
    options.region = RegionOf(crop, mask, maxPixels, maskName);
    PictureName referenceName;
    PictureName pictureName;
    const PictureAnalysis base = AnalyzePicture(reference, options, referenceName);
    const PictureAnalysis other = AnalyzePicture(picture, options, pictureName);
    WarnRepairs(referenceName.bytes, base.warnings);
    WarnRepairs(pictureName.bytes, other.warnings);
    py::dict record;
    record["file"] = FileText(pictureName.bytes);
    record["reference"] = FileText(referenceName.bytes);
    record["colors"] = other.distinct.value_or(0);
    record["reference_colors"] = base.distinct.value_or(0);
    py::dict channels;
    // The same index picks the name and the counts, so kChannelNames must keep the order in which
    // the analysis stores its counts.
    for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
        const HistogramComparison m = CompareHistograms(base.counts[c], other.counts[c]);
        py::dict entry;
        entry["intersection"] = m.intersection;
        entry["chi_square"] = m.chiSquare;
        entry["bhattacharyya"] = m.bhattacharyya;
        entry["emd"] = m.earthMover;
        entry["mean_difference"] = m.meanDifference;
        entry["stddev_difference"] = m.stddevDifference;
        channels[kChannelNames[c]] = entry;
    }
    record["channels"] = channels;
    // The pixel count in the region note is that of the picture, not of the reference.
    AddRegion(record, options.region, maskName, other.pixels);
    return record;
}

// The total of many pictures, as `hgm histogram --total-only` (with colors, the distinct colours
// of all of them, as `hgm colors --total-only`): paths are analysed on `threads` threads without
// the GIL, other pictures on this one.
py::dict Total(const py::iterable& pictures, const std::vector<std::string>& channelNames,
               bool colors, const py::object& crop, const py::object& mask, std::uint64_t maxPixels,
               unsigned threads, bool partial) {
    AnalysisOptions options;
    options.limits.MaxPixels = maxPixels;
    // The pictures themselves are spread over threads, so each one is analysed without a second
    // thread of its own.
    options.secondThread = false;
    options.channels = ChannelsOf(channelNames);
    std::string maskName;
    options.region = RegionOf(crop, mask, maxPixels, maskName);
    std::unique_ptr<ColorUnion> colours;
    if (colors) {
        colours = std::make_unique<ColorUnion>();
        // The callback holds a plain pointer to the set. That holds good because colours outlives
        // the analyses: the threads are joined before this function returns.
        options.onBand = [set = colours.get()](const BgrBand& band) { set->Add(band); };
    }
    AnalysisTotal total(options.channels);
    std::vector<std::string> paths;
    for (const py::handle picture : pictures) {
        // Paths are only gathered here, as C++ strings the threads can use without the GIL. Other
        // pictures are analysed at once, so an error in one of them is raised before a thread is
        // started.
        if (py::isinstance<py::str>(picture) || py::hasattr(picture, "__fspath__")) {
            paths.push_back(PathBytes(picture));
            continue;
        }
        PictureName named;
        const PictureAnalysis analysis = AnalyzePicture(picture, options, named);
        WarnRepairs(named.bytes, analysis.warnings);
        total.Add(analysis);
    }
    {
        py::gil_scoped_release released;
        std::mutex lock;
        std::atomic<std::size_t> next{0};
        std::exception_ptr failure;
        const auto work = [&] {
            for (;;) {
                // The atomic increment gives each index to one worker, and a worker that finishes
                // early simply takes the next path.
                const std::size_t i = next++;
                if (i >= paths.size()) return;
                try {
                    const PictureAnalysis analysis = AnalyzeFile(paths[i], options);
                    // Only the addition is done under the lock; the analysis above it runs in
                    // parallel.
                    const std::lock_guard<std::mutex> hold(lock);
                    total.Add(analysis);
                } catch (...) {
                    // An exception that left a thread's function would end the process, so it is
                    // caught here. The first one is kept for the caller, and moving the index to
                    // the end stops the others once their current picture is done.
                    const std::lock_guard<std::mutex> hold(lock);
                    if (!failure) failure = std::current_exception();
                    next = paths.size();
                }
            }
        };
        // With 8 threads asked for and 3 paths the count is 3. With no paths the minimum is 0 and
        // is raised to 1, and that one worker returns at once. The same floor covers
        // hardware_concurrency, which may report 0.
        const unsigned count = std::max(
            1U, std::min<unsigned>(threads == 0 ? std::thread::hardware_concurrency() : threads,
                                   static_cast<unsigned>(paths.size())));
        std::vector<std::thread> pool;
        // Starts at 1 because the calling thread is a worker too.
        for (unsigned t = 1; t < count; ++t) pool.emplace_back(work);
        work();
        // After the joins no other thread touches the total or the failure, so both are read
        // without the lock from here on.
        for (std::thread& t : pool) t.join();
        if (failure) {
            py::gil_scoped_acquire held;
            std::rethrow_exception(failure);
        }
    }
    py::dict record;
    record["file"] = py::none();
    record["files"] = total.Files();
    record["pixels"] = total.Pixels();
    py::dict stats;
    py::dict unit;
    const std::vector<PictureAnalysis::ChannelCounts> channels = total.Channels();
    for (const auto& c : channels) {
        const std::string name(ColorChannelName(c.channel));
        record[name.c_str()] = CountArray(c.counts);
        stats[name.c_str()] = ChannelStatsRecord(c.stats);
        py::dict scaled;
        // The same mean and deviation divided by the channel's scale: with a scale of 255, a mean
        // of 51 would be given as 0.2.
        scaled["mean"] = c.stats.mean / UnitScale(c.channel);
        scaled["stddev"] = c.stats.stddev / UnitScale(c.channel);
        unit[name.c_str()] = scaled;
    }
    if (std::find(options.channels.begin(), options.channels.end(), ColorChannel::Hue) !=
        options.channels.end()) {
        record["achromatic"] = total.Achromatic();
    }
    record["stats"] = stats;
    record["unit"] = unit;
    if (colours) record["colors"] = colours->Count();
    // Distinct counts of parts cannot be added up: two parts of 10 colours with 4 in common have
    // 16 together, not 20. Merging therefore needs the sets.
    if (colours && partial) {
        // The set itself, for totals made in parts to be merged (hgm.batch --total).
        py::array_t<std::uint64_t> words(static_cast<py::ssize_t>(ColorUnion::kWords));
        colours->CopyWords(words.mutable_data());
        record["colour_words"] = words;
    }
    return record;
}

// The statistics of summed counts, as the tool gives them.
py::dict LevelStats(
    const py::array_t<std::uint64_t, py::array::c_style | py::array::forcecast>& counts) {
    if (counts.ndim() != 1) throw py::value_error("counts are one row of levels");
    return ChannelStatsRecord(ComputeLevelStats(
        std::span<const std::uint64_t>(counts.data(), static_cast<std::size_t>(counts.size()))));
}

}  // namespace

void RegisterQuestions(py::module_& module) {
    // These four are shared so that a keyword has the same name and default in each function that
    // takes it.
    const auto name = py::arg("name") = py::none();
    const auto maxPixels = py::arg("max_pixels") = kDefaultMaxPixels;
    const auto crop = py::arg("crop") = py::none();
    const auto mask = py::arg("mask") = py::none();
    // Arguments are matched to the C++ parameters by position, so this list must follow the order
    // of Analysis's parameters. A negative top fails the conversion to an unsigned number, while a
    // negative dominant gets through it and is refused by Analysis itself.
    module.def("analysis", &Analysis, py::arg("picture"), py::kw_only(), py::arg("counts") = true,
               py::arg("distinct") = false, py::arg("top") = 0, py::arg("dominant") = 0,
               py::arg("channels") = std::vector<std::string>{}, crop, mask,
               py::arg("alpha") = "ignore", name, maxPixels, py::arg("second_thread") = true,
               py::arg("frames") = py::none(),
               "Every analysis asked for, from one pass over the picture.");
    module.def("compare", &Compare, py::arg("reference"), py::arg("picture"), py::kw_only(), crop,
               mask, maxPixels, "The record of `hgm compare REFERENCE PICTURE --json`.");
    // The default of 0 threads means as many as the machine reports, but no more than there are
    // paths.
    module.def("total", &Total, py::arg("pictures"), py::kw_only(),
               py::arg("channels") = std::vector<std::string>{}, py::arg("colors") = false, crop,
               mask, maxPixels, py::arg("threads") = 0U, py::arg("partial") = false,
               "The record of `hgm histogram --total-only --json` over the pictures.");
    module.def("level_stats", &LevelStats, py::arg("counts"),
               "The statistics of a channel's counts, as a record's stats give them.");
}

}  // namespace hgm::python
