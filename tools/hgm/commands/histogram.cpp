// hgm histogram: the four channel histograms of one image, as a summary or JSON, and as charts.
#include <cstdio>
#include <exception>
#include <string>

#include "analysis/analyses.h"
#include "analysis/histogram_summary.h"
#include "cli/common_options.h"
#include "cli/console.h"
#include "cli/file_names.h"
#include "cli/literals.h"
#include "cli/memory_budget.h"
#include "cli/picture_io.h"
#include "commands/commands.h"
#include "json_writer.h"
#include "vcl/bitmap.h"

namespace hgm::cli {
namespace {

void PrintSummary(const std::string& file, int width, int height, const THistogramOutcome& outcome,
                  const std::array<std::string, 4>& charts) {
    std::printf("%s: %dx%d\n%s\n", TextName(file).c_str(), width, height, SummaryHeading().c_str());
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        std::printf("%s\n", SummaryLine(kChannelNames[i], Summarize(outcome.Counts[i])).c_str());
    }
    std::string written;
    for (const auto& chart : charts) {
        if (!chart.empty()) written += " " + TextName(chart);
    }
    std::printf("charts:%s\n", written.c_str());
}

void PrintJson(const std::string& file, int width, int height, const THistogramOutcome& outcome,
               const std::array<std::string, 4>& charts) {
    tools::TJsonWriter json;
    json.BeginObject();
    AddFileName(json, file);
    json.Key("width").Int(width).Key("height").Int(height);
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        json.Key(kChannelNames[i]).IntArray(outcome.Counts[i]);
    }
    json.Key("charts").BeginObject();
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        if (!charts[i].empty()) json.Key(kChannelNames[i]).String(charts[i]);
    }
    json.EndObject().EndObject();
    std::printf("%s\n", json.Text().c_str());
}

}  // namespace

int HistogramCommand(const TWords& words) {
    const TArgs args(
        "histogram",
        {kOutputOption, kFormatOption, kJsonOption, kMaxPixelsOption, kMaxMemoryOption}, words);
    args.RequirePositional(1, 1, "IMAGE");
    const std::string& file = args.Positional()[0];
    const auto limits = LimitsOption(args);
    const auto format = FormatOption(args, vcl::TPictureFormat::Bmp);
    const std::string folder = args.Value("--output").value_or("");
    MemoryBudget budget(MemoryBudgetOption(args));

    THistogramOutcome outcome;
    int width = 0;
    int height = 0;
    try {
        MemoryBudget::Reservation held;
        vcl::TBitmap bitmap;
        LoadImage(file, bitmap, limits, ReserveAtStart(budget, held, {1, 1}));
        width = bitmap.Width();
        height = bitmap.Height();
        outcome = RunHistogram(bitmap, format);
    } catch (const std::exception& e) {
        PrintError(FileErrorText(file, e));
        return kExitFileError;
    }

    // The four charts are replaced together; one that would replace the image is left out.
    std::array<std::string, 4> charts;
    int status = kExitOk;
    try {
        EnsureFolder(folder);
        std::vector<OutputFile> outputs;
        for (std::size_t i = 0; i < charts.size(); ++i) {
            charts[i] = JoinPath(folder, std::string(kChannelNames[i]) + "." + ExtensionOf(format));
            outputs.push_back({charts[i], outcome.Charts[i]});
        }
        for (const auto& refusal : WriteOutputSet(outputs)) {
            PrintError(refusal.message);
            status = kExitFileError;
            charts[refusal.index].clear();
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
    return status;
}

}  // namespace hgm::cli
