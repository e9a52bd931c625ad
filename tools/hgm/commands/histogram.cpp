// hgm histogram: the four channel histograms of one image, as a summary or JSON, and as charts.
#include <cstdio>
#include <exception>
#include <string>

#include "analysis/analyses.h"
#include "analysis/histogram_summary.h"
#include "cli/common_options.h"
#include "cli/console.h"
#include "cli/literals.h"
#include "cli/picture_io.h"
#include "commands/commands.h"
#include "json_writer.h"
#include "vcl/bitmap.h"

namespace hgm::cli {
namespace {

void PrintSummary(const std::string& file, int width, int height, const THistogramOutcome& outcome,
                  const std::array<std::string, 4>& charts) {
    std::printf("%s: %dx%d\n%s\n", file.c_str(), width, height, SummaryHeading().c_str());
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        std::printf("%s\n", SummaryLine(kChannelNames[i], Summarize(outcome.Counts[i])).c_str());
    }
    std::printf("charts: %s %s %s %s\n", charts[0].c_str(), charts[1].c_str(), charts[2].c_str(),
                charts[3].c_str());
}

void PrintJson(const std::string& file, int width, int height, const THistogramOutcome& outcome,
               const std::array<std::string, 4>& charts) {
    tools::TJsonWriter json;
    json.BeginObject().Key("file").String(file).Key("width").Int(width).Key("height").Int(height);
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        json.Key(kChannelNames[i]).IntArray(outcome.Counts[i]);
    }
    json.Key("charts").BeginObject();
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        json.Key(kChannelNames[i]).String(charts[i]);
    }
    json.EndObject().EndObject();
    std::printf("%s\n", json.Text().c_str());
}

}  // namespace

int HistogramCommand(const TWords& words) {
    const TArgs args("histogram", {kOutputOption, kFormatOption, kJsonOption, kMaxPixelsOption},
                     words);
    args.RequirePositional(1, 1, "IMAGE");
    const std::string& file = args.Positional()[0];
    const auto limits = LimitsOption(args);
    const auto format = FormatOption(args, vcl::TPictureFormat::Bmp);
    const std::string folder = args.Value("--output").value_or("");

    THistogramOutcome outcome;
    int width = 0;
    int height = 0;
    try {
        vcl::TBitmap bitmap;
        LoadImage(file, bitmap, limits);
        width = bitmap.Width();
        height = bitmap.Height();
        outcome = RunHistogram(bitmap, format);
    } catch (const std::exception& e) {
        PrintError(FileErrorText(file, e));
        return kExitFileError;
    }

    std::array<std::string, 4> charts;
    try {
        EnsureFolder(folder);
        for (std::size_t i = 0; i < charts.size(); ++i) {
            charts[i] = JoinPath(folder, std::string(kChannelNames[i]) + "." + ExtensionOf(format));
            WriteOutputFile(charts[i], outcome.Charts[i]);
        }
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitFileError;
    }

    if (args.Has("--json")) {
        PrintJson(file, width, height, outcome, charts);
    } else {
        PrintSummary(file, width, height, outcome, charts);
    }
    return kExitOk;
}

}  // namespace hgm::cli
