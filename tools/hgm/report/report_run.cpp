#include "report/report_run.h"

#include <atomic>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

#include "analysis/analyses.h"
#include "analysis/bitmap_clone.h"
#include "cli/console.h"
#include "cli/input_registry.h"
#include "cli/memory_budget.h"
#include "cli/output_names.h"
#include "cli/picture_io.h"
#include "cli/thread_pool.h"
#include "json_writer.h"
#include "report/report_entry.h"
#include "report/report_page.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"

namespace hgm::cli {
namespace {

constexpr const char* kPageName = "index.html";

// One image in flight: its entry, its three bitmaps while the analyses run, and what is left.
struct TImageJob {
    TReportEntry Entry;
    std::mutex Mutex;  // guards Entry.Error
    std::atomic<int> Remaining{3};
    std::array<std::unique_ptr<vcl::TBitmap>, 3> Copies;  // released as each analysis ends
    MemoryBudget::Reservation Memory;                     // released when the image is done
};

// The source while its three copies are made, the copies, and the working copies that the
// histogram and the colour count make of theirs at the same time.
constexpr PeakShape kReportPeak{4, 2};

std::string AnalysisJson(const TReportEntry& e) {
    tools::TJsonWriter json;
    json.BeginObject().Key("file").String(e.File).Key("width").Int(e.Width);
    json.Key("height").Int(e.Height);
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        json.Key(kChannelNames[i]).IntArray(e.Histogram.Counts[i]);
    }
    json.Key("palette").String(e.Info.PaletteText).Key("pixels").String(e.Info.PixelText);
    json.Key("bytes").String(e.Info.ByteText).Key("bits").String(e.Info.BitText);
    json.Key("colors").Int(e.Colors).EndObject();
    return json.Text() + "\n";
}

// The image's charts, sheet and analysis are replaced together, so a failure never leaves a
// folder that mixes two runs.
// Returns the outputs left out because they are inputs of this run.
std::vector<RefusedOutput> WriteImageOutputs(const std::string& reportFolder,
                                             const TReportEntry& e) {
    const std::string folder = JoinPath(reportFolder, e.Folder);
    std::error_code ec;
    if (std::filesystem::is_symlink(folder, ec)) {
        // A link could lead the outputs out of the report folder.
        throw vcl::EFCreateError(folder + ": is a symbolic link; the report does not follow it");
    }
    EnsureFolder(folder);
    const std::string analysis = AnalysisJson(e);
    std::vector<OutputFile> outputs;
    for (std::size_t i = 0; i < kChannelNames.size(); ++i) {
        outputs.push_back(
            {JoinPath(folder, std::string(kChannelNames[i]) + ".png"), e.Histogram.Charts[i]});
    }
    outputs.push_back({JoinPath(folder, "palette.png"), e.Info.Sheet});
    outputs.push_back(
        {JoinPath(folder, "analysis.json"),
         std::span(reinterpret_cast<const std::uint8_t*>(analysis.data()), analysis.size())});
    return WriteOutputSet(outputs);
}

class TReportRun {
  public:
    TReportRun(const std::vector<std::string>& files, const TReportOptions& options)
        : options_(options), budget_(options.MemoryBudget), pool_(options.Jobs) {
        TOutputNamer namer({kPageName});
        for (const auto& file : files) {
            auto job = std::make_unique<TImageJob>();
            job->Entry.File = file;
            job->Entry.Folder = namer.Claim(file);
            jobs_.push_back(std::move(job));
        }
    }

    // Whether an output was left out because it is an input of this run.
    bool OutputRefused() const noexcept { return outputRefused_; }

    // Runs every image; returns the entries in the order of the files.
    std::vector<TReportEntry> Run() {
        for (auto& job : jobs_) pool_.Submit([this, j = job.get()] { Load(*j); });
        pool_.Wait();
        EndProgress();
        std::vector<TReportEntry> entries;
        entries.reserve(jobs_.size());
        for (auto& job : jobs_) entries.push_back(std::move(job->Entry));
        return entries;
    }

  private:
    void Load(TImageJob& job) {
        try {
            vcl::TBitmap source;
            LoadImage(job.Entry.File, source, options_.Limits,
                      ReserveAtStart(budget_, job.Memory, kReportPeak));
            job.Entry.Width = source.Width();
            job.Entry.Height = source.Height();
            for (auto& copy : job.Copies) {
                copy = std::make_unique<vcl::TBitmap>();
                CloneBitmap(source, *copy);
            }
        } catch (...) {
            Fail(job, std::current_exception());
            Finish(job);
            return;
        }
        pool_.SubmitNext([this, &job] { Analyse(job, 0); });
        pool_.SubmitNext([this, &job] { Analyse(job, 1); });
        pool_.SubmitNext([this, &job] { Analyse(job, 2); });
    }

    void Analyse(TImageJob& job, int which) {
        auto& copy = job.Copies[static_cast<std::size_t>(which)];
        const vcl::TBitmap& bitmap = *copy;
        try {
            switch (which) {
                case 0:
                    job.Entry.Histogram = RunHistogram(bitmap, vcl::TPictureFormat::Png);
                    break;
                case 1:
                    job.Entry.Info = RunInfo(bitmap, vcl::TPictureFormat::Png);
                    break;
                default:
                    job.Entry.Colors = RunColors(bitmap);
                    break;
            }
        } catch (...) {
            Fail(job, std::current_exception());
        }
        copy.reset();  // give the memory back as soon as this analysis is done
        if (job.Remaining.fetch_sub(1) == 1) Finish(job);
    }

    void Fail(TImageJob& job, const std::exception_ptr& error) {
        const std::lock_guard lock(job.Mutex);
        if (job.Entry.Error.empty()) job.Entry.Error = FileErrorText(job.Entry.File, error);
    }

    // Runs once per image, after its last analysis (or its failed load).
    void Finish(TImageJob& job) {
        if (job.Entry.Ok()) {
            try {
                for (const auto& refusal : WriteImageOutputs(options_.Folder, job.Entry)) {
                    PrintError(refusal.message);
                    outputRefused_ = true;
                }
            } catch (const std::exception& e) {
                job.Entry.Error = e.what();  // names the output that failed
            } catch (...) {
                job.Entry.Error = FileErrorText(job.Entry.File, std::current_exception());
            }
        }
        if (!job.Entry.Ok()) PrintError(job.Entry.Error);
        job.Memory.Release();
        const std::size_t done = ++finished_;
        ShowProgress("report: " + std::to_string(done) + "/" + std::to_string(jobs_.size()) +
                     " images");
    }

    const TReportOptions& options_;
    std::vector<std::unique_ptr<TImageJob>> jobs_;
    std::atomic<std::size_t> finished_{0};
    std::atomic<bool> outputRefused_{false};
    MemoryBudget budget_;
    TThreadPool pool_;  // last: its threads stop before the jobs they use are destroyed
};

}  // namespace

std::string ReportPagePath(const TReportOptions& options) {
    return JoinPath(options.Folder, kPageName);
}

int RunReport(const std::vector<std::string>& files, const TReportOptions& options) {
    // Known before any output is written, so that none can replace an image read later.
    for (const auto& file : files) RunInputs().Add(file);
    EnsureFolder(options.Folder);
    TReportRun run(files, options);
    std::vector<TReportEntry> entries = run.Run();
    int status = run.OutputRefused() ? 1 : 0;
    for (const auto& e : entries) status = e.Ok() ? status : 1;
    WriteOutputFile(ReportPagePath(options), BuildReportPage(entries));
    return status;
}

}  // namespace hgm::cli
