// hgm histogram: the four channel histograms of each image with their statistics, and with -o
// the four charts: the unit's 258x111 bitmaps by default, with --log the same charts on a
// logarithmic scale, with --format svg vector charts of --size WxH.
#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analyses.h"
#include "charts/svg_chart.h"
#include "cli/alpha_option.h"
#include "cli/batch_command.h"
#include "cli/common_options.h"
#include "cli/depth_option.h"
#include "cli/frames_option.h"
#include "cli/literals.h"
#include "cli/memory_budget.h"
#include "cli/output_file.h"
#include "cli/output_names.h"
#include "cli/output_set.h"
#include "cli/picture_io.h"
#include "cli/region_option.h"
#include "cli/usage_error.h"
#include "commands/commands.h"
#include "hgm/analysis_total.h"
#include "hgm/channel_chart.h"
#include "hgm/picture_analysis.h"
#include "records/histogram_record.h"
#include "records/total_record.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/pixel_format.h"

namespace hgm::cli {
namespace {

// Whether bitmap is set decides between the two kinds of chart, and size matters for SVG alone.
struct ChartStyle {
    std::optional<vcl::TPictureFormat> bitmap;  // unset for SVG
    BarScale scale = BarScale::Linear;
    SvgChartSize size;

    const char* Extension() const noexcept { return bitmap ? ExtensionOf(*bitmap) : "svg"; }
};

// Reads --log, --format and --size together, because what one may be depends on another: a size
// needs SVG, and a format needs an output folder.
ChartStyle ChartStyleOptions(const Args& args) {
    ChartStyle style;
    style.scale = args.Has("--log") ? BarScale::Logarithmic : BarScale::Linear;
    const auto format = args.Value("--format");
    // An unset optional compares unequal to any text, so a missing --format is not SVG and falls
    // to the BMP default below.
    const bool svg = format == "svg";
    // Checked here, before FormatOption, so that the message can name svg beside the bitmap
    // formats.
    if (format && !svg && !ParseOutputFormat(*format)) {
        throw UsageError(args.Command(), "--format: '" + *format + "' is not bmp, png or svg");
    }
    if (format && !args.Has("--output")) {
        throw UsageError(args.Command(), "--format goes with -o DIR, which writes the files");
    }
    // For SVG the field stays unset, which is what ChartFile and Extension test.
    if (!svg) style.bitmap = FormatOption(args, vcl::TPictureFormat::Bmp);
    if (const auto text = args.Value("--size")) {
        if (!svg) throw UsageError(args.Command(), "--size goes with --format svg");
        const auto parsed = ParseSize(*text);
        // The empty result is tested before its fields are read. The message writes the limits
        // out, so it has to follow the two constants.
        if (!parsed || parsed->width < kSmallestSvgChart.width ||
            parsed->height < kSmallestSvgChart.height || parsed->width > kLargestSvgChart.width ||
            parsed->height > kLargestSvgChart.height) {
            throw UsageError(args.Command(),
                             "--size: '" + *text + "' is not WxH from 200x120 to 8192x8192");
        }
        style.size = {parsed->width, parsed->height};
    }
    return style;
}

// --channels LIST: names from hgm/color_channels.h, each once, in the order given.
std::vector<ColorChannel> ChannelsOption(const Args& args) {
    const auto text = args.Value("--channels");
    if (!text) return ChannelSelection{}.shown;
    std::vector<ColorChannel> channels;
    std::size_t start = 0;
    // Uses <= so that an empty last name is looked up too and not passed over: for "red," the
    // second round starts at 4, the length of the text, and yields "". An empty list takes one
    // round the same way.
    while (start <= text->size()) {
        // find gives npos after the last comma; the minimum turns that into the end of the text.
        // For "red,blue" the names span 0 to 3 and 4 to 8, and the next start, 9, ends the loop.
        const std::size_t comma = std::min(text->find(',', start), text->size());
        const std::string name = text->substr(start, comma - start);
        const auto channel = ColorChannelByName(name);
        if (!channel) {
            throw UsageError(args.Command(),
                             "--channels: '" + name +
                                 "' is not red, green, blue, bright, luma, luma601, hue, "
                                 "saturation or value");
        }
        if (std::find(channels.begin(), channels.end(), *channel) != channels.end()) {
            throw UsageError(args.Command(), "--channels: '" + name + "' is named twice");
        }
        channels.push_back(*channel);
        start = comma + 1;
    }
    return channels;
}

// Indexed by the same number as kChannelNames and the histogram's counts, so the order must be the
// same in all of them.
constexpr ChartChannel kChartChannels[] = {ChartChannel::Red, ChartChannel::Green,
                                           ChartChannel::Blue, ChartChannel::Bright};

// The same four in the same order, in the type that the chart of deeper samples takes.
constexpr ColorChannel kDeepChannels[] = {ColorChannel::Red, ColorChannel::Green,
                                          ColorChannel::Blue, ColorChannel::Bright};

// The method's charts as they came, or the same counts drawn in the style asked for; SVG charts
// of a deeper picture's stored samples show their levels.
std::vector<std::uint8_t> ChartFile(const HistogramOutcome& histogram, std::size_t channel,
                                    const ChartStyle& style, const std::string& file,
                                    const std::optional<DeepLevels>& deep) {
    // Samples of 8 bits or fewer fall through to the ordinary 256-level chart.
    if (!style.bitmap && deep && deep->bits > 8) {
        const std::string svg =
            SvgChart(deep->counts[channel], kDeepChannels[channel], style.scale, style.size,
                     std::string(kChannelNames[channel]) + " histogram of " + file);
        return {svg.begin(), svg.end()};
    }
    if (!style.bitmap) {
        const std::string svg =
            SvgChart(histogram.counts[channel], kChartChannels[channel], style.scale, style.size,
                     std::string(kChannelNames[channel]) + " histogram of " + file);
        return {svg.begin(), svg.end()};
    }
    // These bytes exist only if HistogramFromCounts was given a bitmap format, which the command
    // does in just this case: linear scale, a bitmap style and an output folder.
    if (style.scale == BarScale::Linear) return histogram.charts[channel];
    // A logarithmic bitmap is drawn afresh from the counts.
    vcl::TBitmap chart;
    DrawChannelChart(histogram.counts[channel], kChartChannels[channel], style.scale, chart);
    return EncodePicture(chart, *style.bitmap);
}

// A further channel's chart: SVG as asked, or for hue, whose 360 levels a 256-level bitmap cannot
// show; else the bitmap chart drawn as the brightness chart is, over its grey strip.
std::vector<std::uint8_t> ExtraChartFile(const PictureAnalysis::ChannelCounts& extra,
                                         const ChartStyle& style, bool svg,
                                         const std::string& file) {
    // The flag comes from the caller, because hue is drawn as SVG even when the style is a bitmap.
    // When it is false, style.bitmap must be set, since it is dereferenced below.
    if (svg) {
        const std::string text =
            SvgChart(extra.counts, extra.channel, style.scale, style.size,
                     std::string(ColorChannelName(extra.channel)) + " histogram of " + file);
        return {text.begin(), text.end()};
    }
    TChannelCounts narrow{};
    // Stops at the shorter of the two tables; levels without a count stay 0.
    for (std::size_t level = 0; level < narrow.size() && level < extra.counts.size(); ++level) {
        // Saturates where a plain cast would wrap: a count of 3000000000 is drawn as 2147483647.
        narrow[level] = static_cast<std::int32_t>(
            std::min<std::uint64_t>(extra.counts[level], std::numeric_limits<std::int32_t>::max()));
    }
    vcl::TBitmap chart;
    DrawChannelChart(narrow, ChartChannel::Bright, style.scale, chart);
    return EncodePicture(chart, *style.bitmap);
}

}  // namespace

// Reads and checks the options, then has RunRecords call the function below for each file. For
// every frame that function builds the histogram, writes the charts if a folder was given, and
// only then makes the record, which names the written files.
int HistogramCommand(const Words& words) {
    auto options = BatchOptionSpecs();
    options.insert(options.end(), {kOutputOption,
                                   kFormatOption,
                                   {"--log", "", false},
                                   {"--size", "", true},
                                   {"--channels", "", true},
                                   {"--total", "", false},
                                   {"--total-only", "", false},
                                   {"--stats", "", false},
                                   kAlphaOption,
                                   kDepthOption,
                                   kFramesOption});
    for (const OptionSpec& spec : RegionOptionSpecs()) options.push_back(spec);
    const Args args("histogram", options, words);
    // The command's own values first: "--size big.png" is a wrong size, not a missing image.
    const ChartStyle style = ChartStyleOptions(args);
    const std::vector<ColorChannel> shown = ChannelsOption(args);
    const BatchSettings settings = BatchOptions(args);
    const FramesChoice frames = FramesOption(args);
    const auto root = OutputFolderOption(args);
    const bool statsRow = args.Has("--stats");
    if (statsRow && settings.mode != OutputMode::Csv) {
        throw UsageError(args.Command(), "--stats shapes the CSV table: it goes with --csv");
    }
    // Several images each get a folder of their own; one writes straight into the folder.
    const std::vector<std::string> folders =
        root && settings.images.size() > 1
            ? ImageFolderNames(settings.images, {}, *root, settings.mode == OutputMode::Quiet)
            : std::vector<std::string>(settings.images.size());
    // Shared by all files of the run through reference captures, like the sums below, so it must
    // outlive RunRecords.
    MemoryBudget budget(settings.memoryBudget);
    AnalysisOptions analysis;
    analysis.region = RegionOption(args, settings);
    analysis.alpha = AlphaOption(args);
    analysis.depth = DepthOption(args);
    // Red, green, blue and brightness are counted anyway; only channels after Bright in the
    // enumeration have to be asked for. "red,hue" requests hue alone here, while shown keeps both.
    // The test relies on the enumeration's order.
    for (const ColorChannel channel : shown) {
        if (channel > ColorChannel::Bright) analysis.channels.push_back(channel);
    }
    const bool onlyTotal = args.Has("--total-only");
    if (analysis.depth == 16 && (onlyTotal || args.Has("--total"))) {
        throw UsageError(args.Command(),
                         "--total sums the 256 levels of every image; --depth 16 counts each "
                         "image at its own depth");
    }
    // --total: the counts of every image summed, as each image is counted.
    std::mutex sumLock;
    // Built from the finished list of further channels, so this has to stay after the loop that
    // fills it.
    AnalysisTotal sums(analysis.channels);
    BatchTotal total;
    if (onlyTotal || args.Has("--total")) {
        total.onlyTotal = onlyTotal;
        // Reads the sums when called, not here, where they are still empty. That it is set also
        // tells the per-file function to add its results.
        total.total = [&] {
            return std::make_unique<HistogramTotalRecord>(
                sums.Files(), sums.Pixels(), sums.Channels(), shown, sums.Achromatic(), statsRow);
        };
    }
    // Several files at once keep the cores busy already.
    analysis.secondThread = std::min<std::size_t>(settings.jobs, settings.images.size()) <= 1;

    // The header has to agree with the records: --stats has a layout of its own, --alpha channel
    // adds a column to the usual one, and 16-bit depth adds levels at the very end.
    return RunRecords(
        settings, "histogram",
        CsvHeaderFor(statsRow ? StatsCsvHeader(shown)
                              : HistogramRecord::CsvHeader(shown) +
                                    (analysis.alpha == AlphaMode::Channel ? ",alpha" : ""),
                     frames) +
            (analysis.depth == 16 ? ",levels" : ""),
        [&](std::size_t i, const std::string& file) {
            Outcome outcome;
            outcome.file = file;
            MemoryBudget::Reservation held;  // outlives the analysis
            const auto reserve = ReserveStreamingAtStart(budget, held, 0);
            // For each frame the callback first turns away a layout the method does not take, then
            // exchanges the earlier frame's memory for this one's. A refused picture thus reserves
            // nothing.
            std::vector<PictureAnalysis> results =
                AnalyzeImageFrames(file, analysis, settings, frames,
                                   [&reserve, &held](const vcl::TPictureLayout& layout) {
                                       RefuseWhatGetHistoGramRefuses(layout);
                                       held = {};  // the frame before is counted
                                       reserve(layout);
                                   });
            // A loop of its own, ahead of the charts: a file whose charts cannot be written still
            // counts in the total. It must also run before the records take the channel data out
            // of the results.
            for (PictureAnalysis& result : results) {
                outcome.warnings.insert(outcome.warnings.end(), result.warnings.begin(),
                                        result.warnings.end());
                if (total.total) {
                    // The sums are shared by all jobs, and the lock is held just for the addition.
                    const std::lock_guard<std::mutex> hold(sumLock);
                    sums.Add(result);
                }
            }
            for (std::size_t f = 0; f < results.size(); ++f) {
                PictureAnalysis& result = results[f];
                // Only the linear bitmaps are kept as the method draws them.
                const bool asDrawn = style.bitmap && style.scale == BarScale::Linear;
                // Charts are requested here only for linear bitmaps that will be written.
                // Otherwise nullopt goes in, and ChartFile draws from the counts instead.
                const HistogramOutcome histogram = HistogramFromCounts(
                    NarrowCounts(result.counts), root && asDrawn ? style.bitmap : std::nullopt);
                // Stays unset without an output folder.
                std::optional<std::array<std::string, 4>> charts;
                // Every frame's charts but the first go to files named by the frame.
                const std::string prefix =
                    frames.all && f > 0 ? "frame" + std::to_string(f + 1) + "-" : "";
                std::vector<std::pair<std::string, std::string>> extraCharts;
                if (root) {
                    std::vector<OutputFile> files;
                    charts.emplace();
                    for (std::size_t c = 0; c < kChannelNames.size(); ++c) {
                        // Each round appends one file, so files[c] below is the one just added.
                        // From the second frame on the prefix, such as "frame2-", keeps frames in
                        // one folder from overwriting each other.
                        files.push_back(
                            {prefix + std::string(kChannelNames[c]) + "." + style.Extension(),
                             ChartFile(histogram, c, style, file, result.deep)});
                        (*charts)[c] =
                            JoinPath(ImageOutputFolder(*root, folders[i]), files[c].name);
                    }
                    // The further channels' charts beside them, named by their channels.
                    for (const auto& extra : result.channels) {
                        const std::string name(ColorChannelName(extra.channel));
                        // Hue goes to SVG whatever the format, so its extension is chosen here and
                        // not taken from the style alone.
                        const bool svg = !style.bitmap || extra.channel == ColorChannel::Hue;
                        files.push_back({prefix + name + "." + (svg ? "svg" : style.Extension()),
                                         ExtraChartFile(extra, style, svg, file)});
                        extraCharts.emplace_back(
                            name,
                            JoinPath(ImageOutputFolder(*root, folders[i]), files.back().name));
                    }
                    // Takes an index into files and clears the matching path, so the record does
                    // not name a file that is not there. The first 4 are the basic charts; index
                    // 5, for example, is extraCharts[1]. This depends on the order in which files
                    // was filled.
                    const auto notWritten = [&charts, &extraCharts](std::size_t c) {
                        if (c < charts->size()) {
                            (*charts)[c].clear();
                        } else {
                            extraCharts[c - charts->size()].second.clear();
                        }
                    };
                    // On false the outcome is returned as it stands: this frame gets no record,
                    // and later frames are not drawn.
                    if (!WriteOutcomeFiles(outcome, *root, folders[i], files, notWritten)) {
                        return outcome;
                    }
                }
                ChannelSelection channels;
                channels.shown = shown;
                // Moved out of the result, which is why the charts of these channels are drawn
                // earlier.
                channels.extra = std::move(result.channels);
                channels.achromatic = result.achromatic;
                // Lets the record know that hue was asked for, whatever its place in the list.
                channels.hue =
                    std::find(shown.begin(), shown.end(), ColorChannel::Hue) != shown.end();
                channels.pixels = result.pixels;
                channels.statsRow = statsRow;
                channels.region = NoteOf(analysis.region, result.pixels);
                channels.extraCharts = std::move(extraCharts);
                channels.alpha = result.alpha;
                channels.alphaMode = analysis.alpha;
                channels.alphaCounts = result.alphaCounts;
                channels.alphaStats = result.alphaStats;
                // ChartFile reads these levels too, so they can be moved only after the charts are
                // made.
                channels.deep = std::move(result.deep);
                // Takes over the paths and the selection. Neither is used again in this round, and
                // the next frame starts with fresh ones.
                auto record = std::make_unique<HistogramRecord>(file, result.width, result.height,
                                                                histogram.counts, std::move(charts),
                                                                std::move(channels));
                record->SetFrame(FrameNoteOf(result.facts, frames));
                // The first frame becomes the main record and the others follow it in frame order.
                if (f == 0) {
                    outcome.record = std::move(record);
                } else {
                    outcome.later.push_back(std::move(record));
                }
            }
            return outcome;
        },
        {}, total);
}

}  // namespace hgm::cli
