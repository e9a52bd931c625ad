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
#include "cli/output_names.h"
#include "cli/output_set.h"
#include "cli/picture_io.h"
#include "commands/commands.h"
#include "hgm/picture_info.h"
#include "records/info_record.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/icc_profile.h"

namespace hgm::cli {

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
            hgm::DescriptionSink sink(withPalette, ReserveStreamingAtStart(budget, held, 0));
            DecodeImage(file, sink, settings,
                        [&sink]() -> const std::vector<std::string>& { return sink.Warnings(); });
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
