// Decoding GIF files with giflib: the first frame composed on the logical screen, as palette
// indices with the frame's colour table (its own, else the global one); a later frame composed
// over those before it, in 24 bits.
//
// Two passes over the stream. The first walks every block without decompressing any pixels, to
// count the frames and to learn the first frame's place, size and colour table, so that the
// header can be checked and the sink told everything before a row. The second decompresses the
// frame's codes (checking them on the way, see gif_codes.h) row by row, into the sink's rows when
// it offers them (a screen row at a time otherwise, unless the frame is interlaced and its rows
// come in four passes). Frames read in order keep their screen from one to the next (GifRun).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "codecs/gif_codes.h"
#include "codecs/gif_source.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// One LZW code of at most 12 bits stands for at most 4096 pixels: at most 2731 pixels per byte.
constexpr std::uint64_t kMostPixelsPerByte = 2731;

struct FirstFrame {
    GifImageDesc desc{};  // its ColorMap is not kept: see palette
    std::vector<TPaletteEntry> palette;
    int paletteBits = 0;
    std::optional<int> transparent;
};

struct Survey {
    int screenWidth = 0;
    int screenHeight = 0;
    int background = 0;
    FirstFrame first;
    int frames = 0;
    std::optional<std::string> warning;
};

std::vector<TPaletteEntry> Entries(const ColorMapObject& map) {
    std::vector<TPaletteEntry> entries;
    const int count = std::clamp(map.ColorCount, 0, 256);
    for (int i = 0; i < count; ++i) {
        entries.push_back(
            TPaletteEntry{map.Colors[i].Red, map.Colors[i].Green, map.Colors[i].Blue, 0});
    }
    return entries;
}

// Reads the rest of a block's sub-blocks; false when giflib failed.
bool SkipExtension(GifFileType* gif, GifByteType* block) {
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

bool SkipPixels(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
    while (block != nullptr) {
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

// Checks the first frame's size against the limit and the bytes that could hold its pixels.
void CheckFrame(const GifImageDesc& desc, const GifSource& source, const TImageLimits& limits) {
    const auto width = static_cast<std::uint64_t>(std::max(desc.Width, 0));
    const auto height = static_cast<std::uint64_t>(std::max(desc.Height, 0));
    constexpr std::string_view kSubject = "the first GIF frame";
    CheckPixelLimit(kSubject, width, height, limits);
    // The bytes its codes need, less the one that may end the data.
    const std::uint64_t pixels = width * height;
    const std::uint64_t minimumBytes =
        pixels == 0 ? 0 : (pixels + kMostPixelsPerByte - 1) / kMostPixelsPerByte - 1;
    CheckDataCanHold(kSubject, width, height, minimumBytes, source.BytesLeft());
}

// The first pass: every block is read, no pixel is decompressed.
Survey SurveyFile(TStream& stream, const TImageLimits& limits) {
    GifSource source(stream);
    GifFileType* gif = source.get();
    Survey survey;
    survey.screenWidth = gif->SWidth;
    survey.screenHeight = gif->SHeight;
    const int globalCount = gif->SColorMap != nullptr ? gif->SColorMap->ColorCount : 0;
    survey.background = gif->SBackGroundColor < globalCount ? gif->SBackGroundColor : 0;

    std::optional<int> transparent;  // from the graphic control block before the next frame
    bool firstHeader = false;        // the first frame's header is read
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        bool ok = DGifGetRecordType(gif, &type) != GIF_ERROR;
        if (ok && type == TERMINATE_RECORD_TYPE) return survey;
        if (ok && type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            ok = DGifGetExtension(gif, &code, &block) != GIF_ERROR;
            if (ok && code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                GraphicsControlBlock control;
                transparent.reset();
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK &&
                    control.TransparentColor >= 0) {
                    transparent = control.TransparentColor;
                }
            }
            ok = ok && SkipExtension(gif, block);
        } else if (ok && type == IMAGE_DESC_RECORD_TYPE) {
            ok = DGifGetImageHeader(gif) != GIF_ERROR;
            if (ok && survey.frames == 0) {
                FirstFrame& first = survey.first;
                first.desc = gif->Image;
                first.desc.ColorMap = nullptr;
                const ColorMapObject* map = gif->Image.ColorMap;
                if (map == nullptr) map = gif->SColorMap;
                if (map == nullptr) {
                    throw EInvalidGraphic(
                        "the first GIF frame has no colour table (neither its own nor a global "
                        "one)");
                }
                first.palette = Entries(*map);
                first.paletteBits = map->BitsPerPixel;
                if (transparent && *transparent < static_cast<int>(first.palette.size())) {
                    first.transparent = transparent;
                }
                CheckFrame(first.desc, source, limits);
                firstHeader = true;
            }
            ok = ok && SkipPixels(gif);
            if (ok) ++survey.frames;
            transparent.reset();
        }
        if (!ok) {
            // A file cut in the first frame's pixels has its header told; decoding them finds
            // the cut.
            if (survey.frames == 0 && firstHeader && source.Ended()) {
                survey.frames = 1;
                return survey;
            }
            if (survey.frames == 0 || source.StreamFailed()) source.Fail();
            // The first frame is whole: the picture is given, the frames after the fault are not
            // counted.
            const std::string counted = std::to_string(survey.frames) + " frame(s)";
            if (!source.Ended()) {
                survey.warning = "the GIF file is damaged after its first frame (" +
                                 source.Reason() + "); the " + counted +
                                 " before the damage are counted";
            } else if (type == IMAGE_DESC_RECORD_TYPE || type == EXTENSION_RECORD_TYPE) {
                survey.warning = "the GIF file ends inside the block after its " + counted +
                                 ", which are counted";
            } else {
                survey.warning = "the GIF file ends without its trailer after " + counted;
            }
            return survey;
        }
    }
}

// Index `v` at pixel x of a row of `bits`-bit indices, leftmost pixel in the high bits.
void PutIndex(std::uint8_t* row, int x, int bits, int v) {
    if (bits == 8) {
        row[x] = static_cast<std::uint8_t>(v);
        return;
    }
    const int bit = x * bits;
    const int shift = 8 - bits - bit % 8;
    const int mask = ((1 << bits) - 1) << shift;
    std::uint8_t& byte = row[bit / 8];
    byte = static_cast<std::uint8_t>((byte & ~mask) | (v << shift));
}

// A row of `width` pixels of index `v`, its unused bits and padding zero.
void FillRow(std::uint8_t* row, std::size_t rowBytes, int width, int bits, int v) {
    const std::uint8_t pattern = bits == 8   ? static_cast<std::uint8_t>(v)
                                 : bits == 4 ? static_cast<std::uint8_t>(v * 0x11)
                                             : static_cast<std::uint8_t>(v != 0 ? 0xFF : 0);
    const std::size_t pixelBits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bits);
    const std::size_t used = (pixelBits + 7) / 8;
    std::memset(row, pattern, used);
    std::memset(row + used, 0, rowBytes - used);
    const int tail = static_cast<int>(pixelBits % 8);
    if (tail != 0) row[used - 1] = static_cast<std::uint8_t>(row[used - 1] & (0xFF << (8 - tail)));
}

class Composer {
  public:
    Composer(const Survey& survey, const TPictureLayout& layout)
        : frame_(survey.first.desc),
          screenWidth_(layout.Width),
          bits_(BitsPerPixel(layout.Format)),
          colors_(static_cast<int>(layout.Palette.size())),
          line_(static_cast<std::size_t>(std::max(frame_.Width, 0))) {}

    // Starts on the frame's codes, its header just read.
    void Start(const GifSource& source) { codes_.emplace(source, "the first GIF frame"); }
    void Finish() { codes_->Finish(); }

    // Decompresses the frame's next row (in the file's order) and draws it onto a screen row,
    // clipped to the screen.
    void DrawNextLine(std::uint8_t* row) {
        const int visible = std::clamp(screenWidth_ - frame_.Left, 0, frame_.Width);
        if (bits_ == 8 && visible == frame_.Width) {
            // Bytes onto bytes, in place; the largest index checked once, unless every byte is
            // an entry.
            std::uint8_t* const first = row + frame_.Left;
            codes_->Read(first, static_cast<std::size_t>(visible));
            if (colors_ < 256 && visible > 0) {
                const int most = *std::max_element(first, first + visible);
                if (most >= colors_) Beyond(most);
            }
            return;
        }
        codes_->Read(line_.data(), line_.size());
        if (bits_ == 8) {
            const GifPixelType* const first = line_.data();
            const int most = visible > 0 ? *std::max_element(first, first + visible) : 0;
            if (most >= colors_) Beyond(most);
            std::memcpy(row + frame_.Left, first, static_cast<std::size_t>(visible));
            return;
        }
        for (int x = 0; x < visible; ++x) {
            const int v = line_[static_cast<std::size_t>(x)];
            if (v >= colors_) Beyond(v);
            PutIndex(row, frame_.Left + x, bits_, v);
        }
    }

  private:
    [[noreturn]] void Beyond(int v) const {
        throw EInvalidGraphic("the first GIF frame uses colour index " + std::to_string(v) +
                              ", beyond its colour table of " + std::to_string(colors_) +
                              " entries");
    }

    GifImageDesc frame_;
    int screenWidth_;
    int bits_;
    int colors_;
    std::vector<GifPixelType> line_;
    std::optional<GifLzwDecoder> codes_;
};

// The second pass: the first frame's rows, composed on the screen and handed to the sink.
void DecodeFirstFrame(TStream& stream, const Survey& survey, const TPictureLayout& layout,
                      TPictureSink& sink) {
    GifSource source(stream);
    GifFileType* gif = source.get();
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) source.Fail();
        if (type == IMAGE_DESC_RECORD_TYPE) break;
        if (type != EXTENSION_RECORD_TYPE) {
            throw EInvalidGraphic("the GIF file changed while it was read");
        }
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR || !SkipExtension(gif, block)) {
            source.Fail();
        }
    }
    if (DGifGetImageHeader(gif) == GIF_ERROR) source.Fail();
    const GifImageDesc& frame = survey.first.desc;
    if (gif->Image.Width != frame.Width || gif->Image.Height != frame.Height ||
        gif->Image.Left != frame.Left || gif->Image.Top != frame.Top) {
        throw EInvalidGraphic("the GIF file changed while it was read");
    }

    const int width = layout.Width;
    const int height = layout.Height;
    const int bits = BitsPerPixel(layout.Format);
    const std::size_t rowBytes = layout.RowBytes();
    const int background =
        survey.background < static_cast<int>(layout.Palette.size()) ? survey.background : 0;
    const bool decodes = frame.Width > 0 && frame.Height > 0;
    Composer composer(survey, layout);
    if (decodes) composer.Start(source);

    std::vector<std::uint8_t*> targets(static_cast<std::size_t>(height));
    bool sinkRows = true;
    for (int y = 0; y < height && sinkRows; ++y) {
        targets[static_cast<std::size_t>(y)] = sink.RowTarget(y);
        sinkRows = targets[static_cast<std::size_t>(y)] != nullptr;
    }

    if (!frame.Interlace) {
        // Row by row: the screen rows above, within and below the frame.
        std::vector<std::uint8_t> scratch(sinkRows ? 0 : rowBytes);
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = sinkRows ? targets[static_cast<std::size_t>(y)] : scratch.data();
            FillRow(row, rowBytes, width, bits, background);
            if (decodes && y >= frame.Top && y - frame.Top < frame.Height) {
                composer.DrawNextLine(row);
            }
            sink.Rows(y, 1, row, 0);
        }
        if (decodes) composer.Finish();
        return;
    }

    // Interlaced: rows 0, 8, 16...; 4, 12...; 2, 6...; 1, 3... of the frame.
    std::vector<std::uint8_t> own(sinkRows ? 0 : rowBytes * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        std::uint8_t*& row = targets[static_cast<std::size_t>(y)];
        if (!sinkRows) row = own.data() + rowBytes * static_cast<std::size_t>(y);
        FillRow(row, rowBytes, width, bits, background);
    }
    // Rows below the screen are decoded into a row of their own, and dropped.
    std::vector<std::uint8_t> below(rowBytes);
    constexpr std::array<std::array<int, 2>, 4> kPasses = {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
    for (const auto& [start, step] : kPasses) {
        for (int fy = start; decodes && fy < frame.Height; fy += step) {
            const std::int64_t y = std::int64_t{frame.Top} + fy;
            composer.DrawNextLine(y < height ? targets[static_cast<std::size_t>(y)] : below.data());
        }
    }
    if (decodes) composer.Finish();
    if (!sinkRows) {
        sink.Rows(0, height, own.data(), static_cast<std::ptrdiff_t>(rowBytes));
    } else {
        for (int y = 0; y < height; ++y) sink.Rows(y, 1, targets[static_cast<std::size_t>(y)], 0);
    }
}

// A later frame: the screen as a viewer shows it then, in 24 bits since each frame may have a
// colour table of its own. The screen starts as the background colour of the first frame's
// table (as the first frame is given), the first frame is drawn whole, and each later one over
// what its predecessor's disposal left, its transparent pixels showing what lies below.
class ScreenComposer {
  public:
    ScreenComposer(const TPictureLayout& layout, TPaletteEntry background)
        : width_(layout.Width),
          height_(layout.Height),
          rowBytes_(layout.RowBytes()),
          background_(background),
          screen_(rowBytes_ * static_cast<std::size_t>(height_)) {
        Fill({0, 0, width_, height_, false, nullptr});
    }

    const std::vector<std::uint8_t>& Screen() const noexcept { return screen_; }

    // Frame `index`'s pixels, its header just read, drawn onto the screen after the disposal of
    // the frame before.
    void Draw(const GifSource& source, int index, int transparent, int disposal,
              const TImageLimits& limits) {
        GifFileType* gif = source.get();
        const GifImageDesc frame = gif->Image;
        const ColorMapObject* map = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
        const std::string subject = "GIF frame " + std::to_string(index + 1);
        if (map == nullptr) {
            throw EInvalidGraphic(subject +
                                  " has no colour table (neither its own nor a global one)");
        }
        CheckPixelLimit(subject, static_cast<std::uint64_t>(std::max(frame.Width, 0)),
                        static_cast<std::uint64_t>(std::max(frame.Height, 0)), limits);
        if (last_) Dispose(*last_, lastDisposal_);
        if (disposal == DISPOSE_PREVIOUS) saved_ = screen_;
        const std::vector<TPaletteEntry> colours = Entries(*map);
        const bool drawsAll = index == 0;  // as the first frame alone is given
        std::vector<GifPixelType> line(static_cast<std::size_t>(std::max(frame.Width, 0)));
        if (frame.Width > 0 && frame.Height > 0) {
            GifLzwDecoder codes(source, subject);
            for (const int fy : RowOrder(frame.Height, frame.Interlace)) {
                codes.Read(line.data(), line.size());
                const std::int64_t y = std::int64_t{frame.Top} + fy;
                if (y >= height_) continue;
                std::uint8_t* row = screen_.data() + rowBytes_ * static_cast<std::size_t>(y);
                for (int x = 0; x < frame.Width && frame.Left + x < width_; ++x) {
                    const int v = line[static_cast<std::size_t>(x)];
                    if (!drawsAll && transparent == v) continue;
                    if (v >= static_cast<int>(colours.size())) {
                        throw EInvalidGraphic(subject + " uses colour index " + std::to_string(v) +
                                              ", beyond its colour table of " +
                                              std::to_string(colours.size()) + " entries");
                    }
                    Put(row, frame.Left + x, colours[static_cast<std::size_t>(v)]);
                }
            }
            codes.Finish();
        } else if (!SkipPixels(gif)) {
            source.Fail();
        }
        last_ = frame;
        last_->ColorMap = nullptr;
        lastDisposal_ = disposal;
    }

  private:
    static std::vector<int> RowOrder(int height, bool interlaced) {
        std::vector<int> order;
        if (!interlaced) {
            for (int y = 0; y < height; ++y) order.push_back(y);
            return order;
        }
        constexpr std::array<std::array<int, 2>, 4> kPasses = {{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
        for (const auto& [start, step] : kPasses) {
            for (int y = start; y < height; y += step) order.push_back(y);
        }
        return order;
    }

    static void Put(std::uint8_t* row, int x, const TPaletteEntry& c) {
        std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
        p[0] = c.peBlue;
        p[1] = c.peGreen;
        p[2] = c.peRed;
    }

    // The frame's rectangle, clipped to the screen.
    void ForEachPixel(const GifImageDesc& r, const std::function<void(std::uint8_t*, int)>& f) {
        const int top = std::clamp(r.Top, 0, height_);
        const int bottom =
            static_cast<int>(std::clamp<std::int64_t>(std::int64_t{r.Top} + r.Height, 0, height_));
        const int left = std::clamp(r.Left, 0, width_);
        const int right =
            static_cast<int>(std::clamp<std::int64_t>(std::int64_t{r.Left} + r.Width, 0, width_));
        for (int y = top; y < bottom; ++y) {
            std::uint8_t* row = screen_.data() + rowBytes_ * static_cast<std::size_t>(y);
            for (int x = left; x < right; ++x) f(row, x);
        }
    }

    void Fill(const GifImageDesc& r) {
        ForEachPixel(r, [this](std::uint8_t* row, int x) { Put(row, x, background_); });
    }

    void Dispose(const GifImageDesc& r, int disposal) {
        if (disposal == DISPOSE_BACKGROUND) {
            Fill(r);
        } else if (disposal == DISPOSE_PREVIOUS && !saved_.empty()) {
            ForEachPixel(r, [this](std::uint8_t* row, int x) {
                const std::size_t at = static_cast<std::size_t>(row - screen_.data()) +
                                       3 * static_cast<std::size_t>(x);
                std::memcpy(screen_.data() + at, saved_.data() + at, 3);
            });
        }
    }

    int width_;
    int height_;
    std::size_t rowBytes_;
    TPaletteEntry background_;
    std::vector<std::uint8_t> screen_;
    std::vector<std::uint8_t> saved_;  // the screen before a frame disposed of "to previous"
    std::optional<GifImageDesc> last_;
    int lastDisposal_ = DISPOSAL_UNSPECIFIED;
};

// Walks the file's frames from frame `from` (the source at it) up to frame `wanted`: for each,
// `atFrame(index, transparent, disposal)` just after its header is read, which reads or skips
// its pixels (`transparent` is NO_TRANSPARENT_COLOR for none).
template <class AtFrame>
void WalkFrames(const GifSource& source, int from, int wanted, const AtFrame& atFrame) {
    GifFileType* gif = source.get();
    int transparent = NO_TRANSPARENT_COLOR;
    int disposal = DISPOSAL_UNSPECIFIED;
    for (int index = from; index <= wanted;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) source.Fail();
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) source.Fail();
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                GraphicsControlBlock control;
                transparent = NO_TRANSPARENT_COLOR;
                disposal = DISPOSAL_UNSPECIFIED;
                if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
                    transparent = std::max(control.TransparentColor, NO_TRANSPARENT_COLOR);
                    disposal = control.DisposalMode;
                }
            }
            if (!SkipExtension(gif, block)) source.Fail();
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageHeader(gif) == GIF_ERROR) source.Fail();
            atFrame(index, transparent, disposal);
            transparent = NO_TRANSPARENT_COLOR;
            disposal = DISPOSAL_UNSPECIFIED;
            ++index;
        } else {
            throw EInvalidGraphic("the GIF file changed while it was read");
        }
    }
}

// What the first pass finds, as the sink is told it.
struct Prepared {
    Survey survey;
    TPictureFacts facts;
    TPictureLayout layout;  // of the first frame
};

Prepared Prepare(TStream& stream, const TImageLimits& limits) {
    Prepared p;
    Survey& survey = p.survey;
    survey = SurveyFile(stream, limits);
    if (survey.frames == 0) throw EInvalidGraphic("the GIF file holds no picture");
    const FirstFrame& first = survey.first;
    // A screen of no size is taken from the first frame, as browsers do.
    if (survey.screenWidth == 0) survey.screenWidth = first.desc.Left + first.desc.Width;
    if (survey.screenHeight == 0) survey.screenHeight = first.desc.Top + first.desc.Height;
    const int colors = static_cast<int>(first.palette.size());
    const TPixelFormat format = colors <= 2 ? pf1bit : colors <= 16 ? pf4bit : pf8bit;
    CheckPictureSize(TPictureFormat::Gif, static_cast<std::uint64_t>(survey.screenWidth),
                     static_cast<std::uint64_t>(survey.screenHeight), BitsPerPixel(format), limits);
    if (survey.screenWidth == 0 || survey.screenHeight == 0) {
        throw EInvalidGraphic("the GIF screen and its first frame have no pixels");
    }

    TPictureFacts& facts = p.facts;
    facts.Format = TPictureFormat::Gif;
    facts.Width = survey.screenWidth;
    facts.Height = survey.screenHeight;
    facts.ColorType = TColorType::Palette;
    facts.BitsPerSample = first.paletteBits;
    facts.Alpha = first.transparent.has_value();
    facts.Frames = survey.frames;
    facts.TransparentIndex = first.transparent;
    TPictureLayout& layout = p.layout;
    layout.Format = format;
    layout.Width = survey.screenWidth;
    layout.Height = survey.screenHeight;
    layout.Palette = first.palette;
    layout.ColorsUsed = static_cast<std::uint32_t>(colors);
    layout.DecoderBytes = GifDecoderBytes(
        layout.RowBytes(), static_cast<std::uint64_t>(layout.Height), first.desc.Interlace);
    return p;
}

// The later frames, composed in 24 bits since each frame may have a colour table of its own:
// the screen and, for a frame disposed of "to previous", its copy. Read in order, each frame is
// drawn once over the screen its predecessor left.
class GifRun final : public FrameRun {
  public:
    GifRun(TStream& stream, const Prepared& prepared)
        : facts_(prepared.facts),
          layout_(LaterLayout(prepared.layout)),
          warning_(prepared.survey.warning),
          screen_(layout_, Background(prepared.survey)),
          source_(stream) {}

    bool Reaches(int frame) const noexcept override { return frame >= std::max(composed_, 1); }

    // Frame `wanted` (from 1) composed and handed to the sink.
    void Deliver(int wanted, const TImageLimits& limits, TPictureSink& sink) {
        sink.Begin(facts_, layout_);
        if (wanted > composed_) {
            WalkFrames(source_, composed_ + 1, wanted,
                       [&](int index, int transparent, int disposal) {
                           screen_.Draw(source_, index, transparent, disposal, limits);
                           composed_ = index;
                       });
        }
        sink.Rows(0, layout_.Height, screen_.Screen().data(),
                  static_cast<std::ptrdiff_t>(layout_.RowBytes()));
        if (warning_) sink.Warning(*warning_);
        sink.End();
    }

  private:
    static TPictureLayout LaterLayout(TPictureLayout layout) {
        layout.Format = pf24bit;
        layout.Palette.clear();
        layout.ColorsUsed = 0;
        layout.DecoderBytes =
            SaturatingProduct({layout.RowBytes(), 2, static_cast<std::uint64_t>(layout.Height)});
        return layout;
    }
    static TPaletteEntry Background(const Survey& survey) {
        const auto& palette = survey.first.palette;
        return survey.background < static_cast<int>(palette.size())
                   ? palette[static_cast<std::size_t>(survey.background)]
                   : (palette.empty() ? TPaletteEntry{} : palette.front());
    }

    TPictureFacts facts_;
    TPictureLayout layout_;
    std::optional<std::string> warning_;
    ScreenComposer screen_;
    GifSource source_;
    int composed_ = -1;  // the last frame drawn
};

}  // namespace

void DecodeGif(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    std::unique_ptr<FrameRun> run;
    DecodeGifInRun(stream, sink, limits, run);
}

void DecodeGifInRun(TStream& stream, TPictureSink& sink, const TImageLimits& limits,
                    std::unique_ptr<FrameRun>& run) {
    if (limits.Frame > 0 && run) {
        static_cast<GifRun&>(*run).Deliver(limits.Frame, limits, sink);
        return;
    }
    const std::int64_t start = stream.Position();
    const Prepared prepared = Prepare(stream, limits);
    stream.SetPosition(start);
    if (limits.Frame > 0) {
        auto later = std::make_unique<GifRun>(stream, prepared);
        GifRun& composing = *later;
        run = std::move(later);
        composing.Deliver(limits.Frame, limits, sink);
        return;
    }
    sink.Begin(prepared.facts, prepared.layout);
    DecodeFirstFrame(stream, prepared.survey, prepared.layout, sink);
    if (prepared.survey.warning) sink.Warning(*prepared.survey.warning);
    sink.End();
}

std::uint64_t GifDecoderBytes(std::uint64_t rowBytes, std::uint64_t height, bool interlaced) {
    return interlaced ? SaturatingProduct({rowBytes, height}) : 0;
}

}  // namespace vcl
