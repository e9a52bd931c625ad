/*
 * Parses --frames into a choice, runs the analysis it asks for and labels the resulting records.
 * The choice made by FramesOption must also reach FrameNoteOf and CsvHeaderFor, so that CSV rows
 * and header agree on the extra column. Frame indexes count from 0 inside and from 1 in what the
 * user types or reads.
 */
#include "cli/frames_option.h"

#include "cli/literals.h"
#include "cli/usage_error.h"
#include "text/csv.h"

namespace hgm::cli {

FramesChoice FramesOption(const Args& args) {
    FramesChoice choice;
    const auto text = args.Value("--frames");
    if (!text || *text == "first") return choice;
    if (*text == "all") {
        choice.all = true;
        return choice;
    }
    int number = 0;
    for (const char c : *text) {
        // The bound is tested before a digit is added, so number is at most 100000000 going in and
        // 1000000009 coming out, which an int holds. Resetting to 0 sends a bad character or an
        // overlong value to the same error as a plain "0".
        if (c < '0' || c > '9' || number > 100000000) {
            number = 0;
            break;
        }
        number = number * 10 + (c - '0');
    }
    if (number < 1) {
        throw UsageError(args.Command(),
                         "--frames: '" + *text + "' is not first, all or a frame number from 1");
    }
    choice.frame = number - 1;
    return choice;
}

std::vector<PictureAnalysis> AnalyzeImageFrames(const std::string& path,
                                                const AnalysisOptions& options, ReadSettings read,
                                                const FramesChoice& choice,
                                                const PictureStart& onStart,
                                                const FurtherPass& then) {
    if (choice.all) return AnalyzeImageEveryFrame(path, options, read, onStart, then);
    read.limits.Frame = choice.frame;
    std::vector<PictureAnalysis> one;
    one.push_back(AnalyzeImage(path, options, read, onStart, then));
    return one;
}

void FrameNote::WriteJson(tools::JsonWriter& json) const {
    json.Key("frames").Int(frames).Key("frame").Int(frame + 1);
}

std::string FrameNote::Text() const {
    return "frame " + std::to_string(frame + 1) + " of " + std::to_string(frames);
}

std::optional<FrameNote> FrameNoteOf(const vcl::TPictureFacts& facts, const FramesChoice& choice) {
    // With --frames all even a file of one frame gets a note, or its CSV rows would lack a column
    // that the header has.
    if (facts.Frames <= 1 && !choice.all) return std::nullopt;
    return FrameNote{facts.Frame, facts.Frames, choice.all};
}

std::string CsvFileFields(const std::string& file, const std::optional<FrameNote>& frame) {
    std::string fields = CsvField(file);
    if (frame && frame->csvColumn) fields += "," + std::to_string(frame->frame + 1);
    return fields;
}

std::string CsvHeaderFor(const std::string& header, const FramesChoice& choice) {
    if (!choice.all) return header;
    const std::size_t comma = header.find(',');
    // "file,width" becomes "file,frame,width"; a header without a comma is taken whole and
    // ",frame" ends it.
    return header.substr(0, comma) + ",frame" +
           (comma == std::string::npos ? "" : header.substr(comma));
}

}  // namespace hgm::cli
