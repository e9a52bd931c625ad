// hgm info: what each image's file holds, GetBMPInfo's four texts about the decoded
// bitmap, with -o its palette sheet (pictures with a palette only), with --palette the palette
// and how many pixels use each entry.
#include <optional>
#include <string>

#include "analysis/analyses.h"
#include "cli/batch_command.h"
#include "cli/common_options.h"
#include "cli/literals.h"
#include "cli/memory_budget.h"
#include "cli/output_file.h"
#include "cli/output_names.h"
#include "cli/output_set.h"
#include "cli/picture_io.h"
#include "cli/usage_error.h"
#include "commands/commands.h"
#include "hgm/picture_info.h"
#include "records/info_record.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/icc_profile.h"

namespace hgm::cli {
namespace {

// Raised through the decoder once its header is read; not an error of any kind.
struct HeaderRead {};

// Passes the header to `description` and stops the decoder there.
class HeaderSink final : public vcl::TPictureSink {
  public:
    explicit HeaderSink(hgm::DescriptionSink& description) : description_(description) {}
    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override {
        description_.Begin(facts, layout);
        throw HeaderRead{};
    }
    void Rows(int, int, const std::uint8_t*, std::ptrdiff_t) override {}
    void Warning(const std::string& reason) override { description_.Warning(reason); }

  private:
    hgm::DescriptionSink& description_;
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
        settings, "info", withPalette ? InfoRecord::PaletteCsvHeader() : InfoRecord::CsvHeader(),
        [&](std::size_t i, const std::string& file) {
            Outcome outcome;
            outcome.file = file;
            MemoryBudget::Reservation held;  // outlives the picture's description
            // A header alone costs no pixels' memory.
            hgm::DescriptionSink sink(withPalette, headerOnly
                                                       ? PictureStart{}
                                                       : ReserveStreamingAtStart(budget, held, 0));
            const auto warnings = [&sink]() -> const std::vector<std::string>& {
                return sink.Warnings();
            };
            if (headerOnly) {
                HeaderSink header(sink);
                try {
                    DecodeImage(file, header, settings, warnings);
                } catch (const HeaderRead&) {
                    sink.End();  // all that is asked for is known
                }
            } else {
                DecodeImage(file, sink, settings, warnings);
            }
            vcl::TBitmap sheet;
            hgm::PictureInfo info = sink.Info(&sheet);
            outcome.warnings = info.warnings;
            InfoFacts facts;
            facts.icc = vcl::IccProfileDescription(info.facts.IccProfile);
            facts.file = std::move(info.facts);
            facts.texts = {std::move(info.paletteText),
                           std::move(info.pixelText),
                           std::move(info.byteText),
                           std::move(info.bitText),
                           {}};
            if (root && facts.texts.HasPalette()) facts.texts.sheet = EncodePicture(sheet, format);
            if (info.paletteEntries) facts.paletteSize = *info.paletteEntries;
            facts.paletteAsked = withPalette;
            facts.pixelsDecoded = !headerOnly;
            if (!headerOnly) facts.alpha = info.alpha;
            if (withPalette && info.paletteEntries) facts.palette = std::move(info.palette);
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
