// hgm colors: the number of distinct colours of each image, counted on N threads and printed in
// the order the files were given, each line as soon as it and all before it are known.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyses.h"
#include "cli/common_options.h"
#include "cli/console.h"
#include "cli/file_names.h"
#include "cli/memory_budget.h"
#include "cli/picture_io.h"
#include "cli/thread_pool.h"
#include "commands/commands.h"
#include "json_writer.h"
#include "vcl/bitmap.h"

namespace hgm::cli {
namespace {

struct TColorResult {
    bool Done = false;
    std::optional<std::int32_t> Colors;  // empty when the file failed
    std::string Error;
};

}  // namespace

int ColorsCommand(const TWords& words) {
    const TArgs args("colors", {kJobsOption, kJsonOption, kMaxPixelsOption, kMaxMemoryOption},
                     words);
    args.RequirePositional(1, SIZE_MAX, "IMAGE");
    const auto& files = args.Positional();
    const auto limits = LimitsOption(args);
    const auto jobs = static_cast<unsigned>(std::min<std::size_t>(JobsOption(args), files.size()));
    const bool json = args.Has("--json");
    MemoryBudget budget(MemoryBudgetOption(args));

    std::vector<TColorResult> results(files.size());
    std::mutex mutex;
    std::condition_variable resultReady;
    TThreadPool pool(jobs);
    for (std::size_t i = 0; i < files.size(); ++i) {
        pool.Submit([&, i] {
            TColorResult result;
            try {
                MemoryBudget::Reservation held;  // outlives the bitmap
                vcl::TBitmap bitmap;
                LoadImage(files[i], bitmap, limits, ReserveAtStart(budget, held, {1, 1}));
                result.Colors = RunColors(bitmap);
            } catch (...) {
                result.Error = FileErrorText(files[i], std::current_exception());
            }
            result.Done = true;
            {
                const std::lock_guard lock(mutex);
                results[i] = std::move(result);
            }
            resultReady.notify_all();
        });
    }

    int status = kExitOk;
    bool firstRecord = true;
    if (json) std::fputs("[", stdout);
    for (std::size_t i = 0; i < files.size(); ++i) {
        TColorResult result;
        {
            std::unique_lock lock(mutex);
            resultReady.wait(lock, [&] { return results[i].Done; });
            result = std::move(results[i]);
        }
        if (!result.Colors) {
            std::fflush(stdout);
            PrintError(result.Error);
            status = kExitFileError;
            continue;
        }
        if (json) {
            tools::TJsonWriter record;
            record.BeginObject();
            AddFileName(record, files[i]);
            record.Key("colors").Int(*result.Colors).EndObject();
            std::printf("%s%s", firstRecord ? "" : ",", record.Text().c_str());
        } else {
            std::printf("%d\t%s\n", static_cast<int>(*result.Colors), TextName(files[i]).c_str());
        }
        firstRecord = false;
    }
    if (json) std::fputs("]\n", stdout);
    pool.Wait();
    return status;
}

}  // namespace hgm::cli
