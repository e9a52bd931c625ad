#pragma once
// --frames first|all|N: which frames of a file of several (pages, animation frames) an analysis
// command counts, and how its records say which one they are of.
#include <optional>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/picture_io.h"
#include "hgm/picture_analysis.h"
#include "json_writer.h"
#include "vcl/picture_sink.h"

namespace hgm::cli {

inline const OptionSpec kFramesOption{"--frames", "", true};

struct FramesChoice {
    bool all = false;  // one record per frame
    int frame = 0;     // otherwise the one counted, 0 the first
};

// --frames as given (the first frame when absent).
FramesChoice FramesOption(const Args& args);

// The analyses of the image `path` names as AnalyzeImage makes them: every frame's in order
// with choice.all, else the chosen frame's alone.
std::vector<PictureAnalysis> AnalyzeImageFrames(const std::string& path,
                                                const AnalysisOptions& options, ReadSettings read,
                                                const FramesChoice& choice,
                                                const PictureStart& onStart = {},
                                                const FurtherPass& then = {});

// What a record of a file of several frames says of them: "frames" and "frame" (from 1) in
// JSON, "frame 1 of 5" in text.
struct FrameNote {
    int frame = 0;
    int frames = 1;
    bool csvColumn = false;  // --frames all: CSV rows have a column "frame" after "file"

    void WriteJson(tools::JsonWriter& json) const;
    std::string Text() const;
};
// Nothing for a file of one frame, unless every frame is asked for.
std::optional<FrameNote> FrameNoteOf(const vcl::TPictureFacts& facts, const FramesChoice& choice);

// A CSV row's leading fields: the file, and the frame when the note asks for its column.
std::string CsvFileFields(const std::string& file, const std::optional<FrameNote>& frame);
// A command's CSV header with the column "frame" after "file" for --frames all.
std::string CsvHeaderFor(const std::string& header, const FramesChoice& choice);

}  // namespace hgm::cli
