#pragma once
// DescribeFile: what a picture file holds, the four texts GetBMPInfo gives for its decoded
// bitmap, and its palette with how many pixels use each entry: the plain API's companion to
// AnalyzeFile for applications that describe files rather than count their colours.
//
// The description streams: GetBMPInfo reads only a bitmap's format, palette, colour-table count
// and size, so the picture passes through a sink (DescriptionSink) that keeps its header and
// counts palette indices row by row, never holding the pixels. The tool's info, its report and
// the Python module all describe pictures so.
//
// Failures are those of AnalyzeFile: vcl::EInvalidGraphic naming the file ("FILE: reason").
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hgm/alpha_share.h"
#include "vcl/bitmap.h"
#include "vcl/image_limits.h"
#include "vcl/picture_file.h"
#include "vcl/picture_sink.h"

namespace vcl {
class TStream;
}

namespace hgm {

struct PaletteEntryUse {
    int index = 0;
    std::uint32_t rgb = 0;  // 0xRRGGBB
    std::uint64_t pixels = 0;
};

struct PictureInfo {
    vcl::TPictureFacts facts;           // what the file holds
    std::vector<std::string> warnings;  // faults the decoder repaired, in the order met
    // GetBMPInfo's texts, verbatim: "N Palettes" (empty without a palette), "WxH Pixels",
    // "N Bytes" (the size as a BMP), "N BitsPerPixel".
    std::string paletteText, pixelText, byteText, bitText;
    std::optional<int> paletteEntries;     // the count the palette text states
    std::vector<PaletteEntryUse> palette;  // every entry of a palette picture; empty otherwise
    // Of a picture whose decoded rows carry alpha (see AlphaTally), when its pixels were read.
    std::optional<AlphaShare> alpha;
};

PictureInfo DescribeFile(const std::string& path, const vcl::TImageLimits& limits = {});

// A picture file held in memory; `name` is the file name used in messages.
PictureInfo DescribeBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                          const vcl::TImageLimits& limits = {});

// A picture read from a stream from its position on; `name` is the file name used in messages.
// `onStart` is called once the header is read and before any pixel is decoded (to wait for
// memory, or to refuse the picture by raising).
PictureInfo DescribeStream(vcl::TStream& stream, const std::string& name,
                           const vcl::TImageLimits& limits = {},
                           const std::function<void(const vcl::TPictureLayout&)>& onStart = {});

// The same for a bitmap already decoded, with what reading it reported.
PictureInfo DescribeBitmap(const vcl::TBitmap& bitmap, vcl::TPictureReport report);

// Replaces `bitmap` with the description of a picture of `layout`: a bitmap of its format,
// palette, colour-table count and size, made as TBitmapSink makes its bitmap (so that every
// text about it is the same), whose pixels are never written. They are fresh zero pages, which
// the system backs with no memory, so describing a picture costs nothing like holding it.
// Raises EInvalidGraphic for device-dependent rows.
void DescribePicture(const vcl::TPictureLayout& layout, vcl::TBitmap& bitmap);

// The sink the Describe functions decode into, for callers that read the file their own way
// (the tool reads standard input and waits for memory). With `countPalette`, the pixels of each
// palette index are counted as the rows arrive; without it the palette is left empty.
class DescriptionSink final : public vcl::TPictureSink {
  public:
    explicit DescriptionSink(bool countPalette = true,
                             std::function<void(const vcl::TPictureLayout&)> onStart = {});

    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override;
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override;
    void End() override { complete_ = true; }
    void Warning(const std::string& reason) override { warnings_.push_back(reason); }

    bool Complete() const noexcept { return complete_; }
    const std::vector<std::string>& Warnings() const noexcept { return warnings_; }

    // The picture's description; raises EInvalidGraphic when the decoder stopped before its
    // end. `sheet`, when given, receives GetBMPInfo's palette sheet.
    PictureInfo Info(vcl::TBitmap* sheet = nullptr) const;

  private:
    bool countPalette_;
    std::function<void(const vcl::TPictureLayout&)> onStart_;
    vcl::TPictureFacts facts_;
    vcl::TBitmap description_;
    int width_ = 0;
    int bits_ = 0;  // of a palette format's index, else 0
    std::vector<std::uint64_t> counts_;
    AlphaTally alpha_;
    std::vector<std::string> warnings_;
    bool complete_ = false;
};

}  // namespace hgm
