// hgm info: what each image's file holds, GetBMPInfo's four texts about the decoded
// bitmap, with -o its palette sheet (pictures with a palette only), with --palette the palette
// and how many pixels use each entry.
#include <optional>
#include <string>

#include "analysis/analyses.h"
#include "analysis/info_sink.h"
#include "cli/batch_command.h"
#include "cli/common_options.h"
#include "cli/literals.h"
#include "cli/memory_budget.h"
#include "cli/output_names.h"
#include "cli/output_set.h"
#include "cli/picture_io.h"
#include "commands/commands.h"
#include "records/info_record.h"
#include "vcl/bitmap.h"
#include "vcl/color.h"
#include "vcl/exception.h"
#include "vcl/icc_profile.h"
#include "vcl/palette.h"

namespace hgm::cli {
namespace {

bool IsPaletteFormat(vcl::TPixelFormat format) noexcept {
    return format == vcl::pf1bit || format == vcl::pf4bit || format == vcl::pf8bit;
}

std::vector<PaletteUse> PaletteWithUse(const vcl::TBitmap& bitmap,
                                       const std::vector<std::uint64_t>& counts) {
    const auto entries = bitmap.PaletteEntries();
    std::vector<PaletteUse> palette;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const vcl::TColor c = vcl::ToColor(entries[i]);
        palette.push_back({static_cast<int>(i),
                           (std::uint32_t{vcl::GetRValue(c)} << 16) |
                               (std::uint32_t{vcl::GetGValue(c)} << 8) | vcl::GetBValue(c),
                           i < counts.size() ? counts[i] : 0});
    }
    return palette;
}

}  // namespace

int InfoCommand(const Words& words) {
    auto options = BatchOptionSpecs();
    options.insert(options.end(), {kOutputOption, kFormatOption, {"--palette", "", false}});
    const Args args("info", options, words);
    const BatchSettings settings = BatchOptions(args);
    const auto root = OutputFolderOption(args);
    const auto format = FormatOption(args, vcl::TPictureFormat::Bmp);
    const bool withPalette = args.Has("--palette");
    const std::vector<std::string> folders =
        root && settings.images.size() > 1
            ? ImageFolderNames(settings.images, {}, *root, settings.mode == OutputMode::Quiet)
            : std::vector<std::string>(settings.images.size());
    MemoryBudget budget(settings.memoryBudget);

    return RunRecords(
        settings, "info", InfoRecord::CsvHeader(), [&](std::size_t i, const std::string& file) {
            Outcome outcome;
            outcome.file = file;
            MemoryBudget::Reservation held;  // outlives the picture's description
            InfoSink sink(withPalette, ReserveStreamingAtStart(budget, held, 0));
            DecodeImage(file, sink, settings,
                        [&sink]() -> const std::vector<std::string>& { return sink.Warnings(); });
            if (!sink.Complete()) {
                throw vcl::EInvalidGraphic("the decoder stopped before the picture was complete",
                                           file);
            }
            const vcl::TBitmap& bitmap = sink.Description();
            outcome.warnings = sink.Warnings();
            InfoFacts facts;
            facts.file = sink.Facts();
            facts.icc = vcl::IccProfileDescription(sink.Facts().IccProfile);
            facts.texts = RunInfo(bitmap, root ? std::optional(format) : std::nullopt);
            // The count the palette text states, as a number.
            if (facts.texts.HasPalette()) facts.paletteSize = bitmap.ColorsUsed();
            facts.paletteAsked = withPalette;
            if (withPalette && IsPaletteFormat(bitmap.PixelFormat())) {
                facts.palette = PaletteWithUse(bitmap, sink.PaletteCounts());
            }
            if (root && facts.texts.HasPalette()) {
                const std::string name = std::string("palette.") + ExtensionOf(format);
                facts.sheet = JoinPath(ImageOutputFolder(*root, folders[i]), name);
                const auto notWritten = [&facts](std::size_t) { facts.sheet.reset(); };
                if (!WriteOutcomeFiles(outcome, *root, folders[i], {{name, facts.texts.sheet}},
                                       notWritten)) {
                    return outcome;
                }
            }
            facts.texts.sheet.clear();
            outcome.record = std::make_unique<InfoRecord>(file, std::move(facts));
            return outcome;
        });
}

}  // namespace hgm::cli
