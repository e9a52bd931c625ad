// hgm info: what each image's file holds, GetBMPInfo's four texts about the decoded
// bitmap, with -o its palette sheet (pictures with a palette only), with --palette the palette
// and how many pixels use each entry. With --header, what the header says only: the decoder is
// stopped before its first pixel, so a damaged raster goes unnoticed and the record says so.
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
#include "cli/usage_error.h"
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

// Raised through the decoder once its header is read; not an error of any kind.
struct HeaderRead {};

// Passes the header to `info` and stops the decoder there.
class HeaderSink final : public vcl::TPictureSink {
  public:
    explicit HeaderSink(InfoSink& info) : info_(info) {}
    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override {
        info_.Begin(facts, layout);
        throw HeaderRead{};
    }
    void Rows(int, int, const std::uint8_t*, std::ptrdiff_t) override {}
    void Warning(const std::string& reason) override { info_.Warning(reason); }

  private:
    InfoSink& info_;
};

}  // namespace

int InfoCommand(const Words& words) {
    auto options = BatchOptionSpecs();
    options.insert(
        options.end(),
        {kOutputOption, kFormatOption, {"--palette", "", false}, {"--header", "", false}});
    const Args args("info", options, words);
    const BatchSettings settings = BatchOptions(args);
    const auto root = OutputFolderOption(args);
    const auto format = FormatOption(args, vcl::TPictureFormat::Bmp);
    const bool withPalette = args.Has("--palette");
    const bool headerOnly = args.Has("--header");
    if (headerOnly && withPalette) {
        throw UsageError(args.Command(),
                         "--palette counts the pixels, which --header does not decode");
    }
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
            // A header alone costs no pixels' memory.
            InfoSink sink(withPalette,
                          headerOnly ? PictureStart{} : ReserveStreamingAtStart(budget, held, 0));
            const auto warnings = [&sink]() -> const std::vector<std::string>& {
                return sink.Warnings();
            };
            bool headerRead = false;
            if (headerOnly) {
                HeaderSink header(sink);
                try {
                    DecodeImage(file, header, settings.limits, warnings);
                } catch (const HeaderRead&) {
                    headerRead = true;
                }
            } else {
                DecodeImage(file, sink, settings.limits, warnings);
            }
            if (!sink.Complete() && !headerRead) {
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
            facts.pixelsDecoded = !headerOnly;
            if (withPalette && IsPaletteFormat(bitmap.PixelFormat())) {
                facts.palette = PaletteWithUse(bitmap, sink.PaletteCounts());
            }
            if (root && facts.texts.HasPalette()) {
                const std::string name = std::string("palette.") + ExtensionOf(format);
                facts.sheet = JoinPath(ImageOutputFolder(*root, folders[i]), name);
                try {
                    for (auto& refusal :
                         WriteImageOutputs(*root, folders[i], {{name, facts.texts.sheet}})) {
                        facts.sheet.reset();  // not written
                        outcome.errors.push_back(std::move(refusal.message));
                    }
                } catch (const std::exception& e) {
                    Outcome failure = OutputFailure(file, e);
                    failure.warnings = std::move(outcome.warnings);
                    return failure;
                }
            }
            facts.texts.sheet.clear();
            outcome.record = std::make_unique<InfoRecord>(file, std::move(facts));
            return outcome;
        });
}

}  // namespace hgm::cli
