#pragma once
// The info command's record: what the file holds (its format, size on disk, stored colour type
// and depth, alpha, profile, frames) beside GetBMPInfo's four texts about the decoded
// bitmap, the palette sheet written, and on request the palette with its use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyses.h"
#include "cli/frames_option.h"
#include "cli/record.h"
#include "hgm/alpha_share.h"
#include "hgm/picture_info.h"
#include "vcl/picture_sink.h"

namespace hgm::cli {

struct InfoFacts {
    vcl::TPictureFacts file;                   // of the file
    std::optional<std::string> icc;            // the profile's description, when known
    std::optional<std::uint32_t> paletteSize;  // the decoded bitmap's declared palette count
    InfoOutcome texts;                         // GetBMPInfo's four texts
    std::optional<std::string> sheet;          // the sheet's path when one was written
    // with --palette, for a palette picture
    std::optional<std::vector<hgm::PaletteEntryUse>> palette;
    bool paletteAsked = false;
    bool pixelsDecoded = true;             // false with --header: only the header was read
    std::optional<hgm::AlphaShare> alpha;  // of pixels decoded that carry alpha
};

class InfoRecord final : public Record {
  public:
    InfoRecord(std::string file, InfoFacts facts);

    // The frame described, of a file of several ("frame" in JSON beside "frames", "frame 2 of
    // 5" in text); `othersUnread` when the frames after it were not read (--header).
    void SetFrame(std::optional<FrameNote> frame, bool othersUnread = false) {
        frame_ = frame;
        othersUnread_ = othersUnread;
    }

    void WriteJson(tools::JsonWriter& json) const override;
    std::string Text(bool several) const override;
    std::string CsvRows() const override;

    // With --palette the table is the palettes: a row an entry, none for a picture without one.
    static const char* PaletteCsvHeader() noexcept { return "file,index,color,count"; }

    static const char* CsvHeader() noexcept {
        return "file,format,width,height,file_bytes,color_type,bits_per_sample,alpha,"
               "palette_entries";
    }

  private:
    std::string file_;
    InfoFacts facts_;
    std::optional<FrameNote> frame_;
    bool othersUnread_ = false;
};

}  // namespace hgm::cli
