// hgm info: what each image's file holds, GetBMPInfo's four texts about the decoded
// bitmap, with -o its palette sheet (pictures with a palette only), with --palette the palette
// and how many pixels use each entry; with --frames a frame of the file's, or every frame.
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analyses.h"
#include "cli/batch_command.h"
#include "cli/common_options.h"
#include "cli/frames_option.h"
#include "cli/literals.h"
#include "cli/memory_budget.h"
#include "cli/output_file.h"
#include "cli/output_names.h"
#include "cli/output_set.h"
#include "cli/picture_io.h"
#include "cli/usage_error.h"
#include "commands/commands.h"
#include "hgm/histogram.h"
#include "hgm/picture_analysis.h"
#include "hgm/picture_info.h"
#include "records/info_record.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/icc_profile.h"
#include "vcl/picture_file.h"
#include "vcl/stream.h"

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

// The record of one frame's description, its sheet written into the image's folder as
// `sheetName` when asked for; false when the outcome became the failure to write it. With
// --frames (`asked`) it says which frame it is of a file of several, and with --header --frames
// all that the frames after the first were not read.
bool AddFrameRecord(Outcome& outcome, hgm::PictureInfo info, const vcl::TBitmap& sheet,
                    const std::string& file, const std::optional<std::string>& root,
                    const std::string& folder, vcl::TPictureFormat format,
                    const std::string& sheetName, bool withPalette, bool headerOnly,
                    const std::optional<FramesChoice>& asked) {
    const std::optional<FrameNote> frame =
        asked ? FrameNoteOf(info.facts, *asked) : std::optional<FrameNote>();
    const bool othersUnread = headerOnly && asked && asked->all && info.facts.Frames > 1;
    outcome.warnings.insert(outcome.warnings.end(), info.warnings.begin(), info.warnings.end());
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
        facts.sheet = JoinPath(ImageOutputFolder(*root, folder), sheetName);
        const auto notWritten = [&facts](std::size_t) { facts.sheet.reset(); };
        if (!WriteOutcomeFiles(outcome, *root, folder, {{sheetName, facts.texts.sheet}},
                               notWritten)) {
            return false;
        }
    }
    facts.texts.sheet.clear();
    auto record = std::make_unique<InfoRecord>(file, std::move(facts));
    record->SetFrame(frame, othersUnread);
    if (!outcome.record) {
        outcome.record = std::move(record);
    } else {
        outcome.later.push_back(std::move(record));
    }
    return true;
}

}  // namespace

int InfoCommand(const Words& words) {
    auto options = BatchOptionSpecs();
    options.insert(options.end(), {kOutputOption,
                                   kFormatOption,
                                   {"--palette", "", false},
                                   {"--header", "", false},
                                   kFramesOption});
    const Args args("info", options, words);
    const BatchSettings settings = BatchOptions(args);
    const auto root = OutputFolderOption(args);
    const auto format = FormatOption(args, vcl::TPictureFormat::Bmp);
    const bool withPalette = args.Has("--palette");
    const bool headerOnly = args.Has("--header");
    // Without --frames a record says nothing more of frames than their number, as it always has.
    const bool framesAsked = args.Has("--frames");
    const FramesChoice frames = FramesOption(args);
    if (headerOnly && withPalette) {
        throw UsageError(args.Command(),
                         "--palette counts the pixels, which --header does not decode");
    }
    const std::vector<std::string> folders =
        root && settings.images.size() > 1
            ? ImageFolderNames(settings.images, {}, *root, settings.mode == OutputMode::Quiet)
            : std::vector<std::string>(settings.images.size());
    MemoryBudget budget(settings.memoryBudget);
    const std::string sheetName = std::string("palette.") + ExtensionOf(format);

    return RunRecords(
        settings, "info",
        CsvHeaderFor(withPalette ? InfoRecord::PaletteCsvHeader() : InfoRecord::CsvHeader(),
                     frames),
        [&](std::size_t i, const std::string& file) {
            Outcome outcome;
            outcome.file = file;
            MemoryBudget::Reservation held;  // outlives the picture's description
            if (frames.all && !headerOnly) {
                // The frames are walked as the analyses walk them (within the bound on their
                // work in all), and each is described as the report describes it: the texts of
                // its description, the facts and alpha of its analysis. Counting the palette's
                // use takes the rows as decoded, in a pass of a description sink per frame.
                AnalysisOptions walk;
                walk.counts = false;
                walk.secondThread = false;
                const auto reserve = ReserveStreamingAtStart(budget, held, 0);
                // Described as read, written once the whole file has been read.
                std::deque<std::pair<hgm::PictureInfo, vcl::TBitmap>> described;
                const PictureStart perFrame = [&held, &reserve](const vcl::TPictureLayout& layout) {
                    held = {};  // the frame before is described
                    reserve(layout);
                };
                const PictureStart describe = [&perFrame,
                                               &described](const vcl::TPictureLayout& layout) {
                    perFrame(layout);
                    vcl::TBitmap description;
                    hgm::DescribePicture(layout, description);
                    auto& [info, sheet] = described.emplace_back();
                    THistoGram analyser(nullptr);
                    analyser.GetBMPInfo(description, sheet, info.paletteText, info.pixelText,
                                        info.byteText, info.bitText);
                    if (!info.paletteText.empty()) {
                        info.paletteEntries = static_cast<int>(description.ColorsUsed());
                    }
                };
                FurtherPass countPalette;
                if (withPalette) {
                    countPalette = [&](vcl::TStream& stream,
                                       std::span<const PictureAnalysis> analysed) {
                        const std::int64_t start = stream.Position();
                        for (const PictureAnalysis& frame : analysed) {
                            hgm::DescriptionSink sink(withPalette, perFrame);
                            vcl::TImageLimits limits = settings.limits;
                            limits.Frame = frame.facts.Frame;
                            stream.SetPosition(start);
                            // Its repairs are the analysis pass's, refused there with --strict.
                            vcl::DecodePicture(stream, sink, limits);
                            auto& [info, sheet] = described.emplace_back();
                            info = sink.Info(&sheet);
                        }
                    };
                }
                std::vector<PictureAnalysis> analysed = AnalyzeImageFrames(
                    file, walk, settings, frames, withPalette ? perFrame : describe, countPalette);
                for (std::size_t f = 0; !withPalette && f < analysed.size(); ++f) {
                    hgm::PictureInfo& info = described.at(f).first;
                    info.facts = std::move(analysed[f].facts);
                    info.warnings = std::move(analysed[f].warnings);
                    info.alpha = analysed[f].alpha;
                }
                for (std::size_t f = 0; f < described.size(); ++f) {
                    const std::string prefix = f > 0 ? "frame" + std::to_string(f + 1) + "-" : "";
                    if (!AddFrameRecord(outcome, std::move(described[f].first), described[f].second,
                                        file, root, folders[i], format, prefix + sheetName,
                                        withPalette, false, frames)) {
                        break;
                    }
                }
                return outcome;
            }
            // A header alone costs no pixels' memory.
            hgm::DescriptionSink sink(withPalette, headerOnly
                                                       ? PictureStart{}
                                                       : ReserveStreamingAtStart(budget, held, 0));
            const auto warnings = [&sink]() -> const std::vector<std::string>& {
                return sink.Warnings();
            };
            ReadSettings read = settings;
            read.limits.Frame = frames.frame;
            if (headerOnly) {
                HeaderSink header(sink);
                try {
                    DecodeImage(file, header, read, warnings);
                } catch (const HeaderRead&) {
                    sink.End();  // all that is asked for is known
                }
            } else {
                DecodeImage(file, sink, read, warnings);
            }
            // --header with --frames all: the first frame's header only, which says how many
            // frames the file has; the others are not read.
            vcl::TBitmap sheet;
            hgm::PictureInfo info = sink.Info(&sheet);
            AddFrameRecord(outcome, std::move(info), sheet, file, root, folders[i], format,
                           sheetName, withPalette, headerOnly,
                           framesAsked ? std::optional(frames) : std::nullopt);
            return outcome;
        });
}

}  // namespace hgm::cli
