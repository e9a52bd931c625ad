/*
 * Turns a description of a GIF (screen, colour tables, frames of indices) into the file's bytes in
 * memory. EncodeGif drives giflib in the order the format needs: the screen first, then for each
 * frame an optional graphic control block, the image descriptor and the rows. GifAppend collects
 * what giflib writes, GifMap and GifWriter own its handles, and GifCheck turns a failed call into
 * an exception.
 */
#pragma once
// GIF fixtures made with giflib's own encoder: a logical screen with an optional global colour
// table, and frames at offsets with their own tables, transparent indices and interlacing.
#include <gif_lib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace codectest {

using GifBytes = std::vector<std::uint8_t>;

struct GifColor {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

struct GifFrame {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    bool interlaced = false;
    std::vector<GifColor> palette;        // its own colour table (2, 4, ... 256 entries), or none
    std::optional<int> transparent;       // written in a graphic control block before the frame
    // Rows stay top to bottom even when interlaced is set, as EncodeGif reorders them. It needs
    // width * height values: pixel (x, y) is read at y * width + x.
    std::vector<std::uint8_t> indices;    // width * height, row by row (top to bottom)
    int disposal = DISPOSAL_UNSPECIFIED;  // written in a graphic control block when set
};

struct GifFixture {
    int width = 1;
    int height = 1;
    int background = 0;
    std::vector<GifColor> palette;  // the global colour table, or none
    std::vector<GifFrame> frames;
};

// A table of `count` distinct colours.
inline std::vector<GifColor> GifRamp(int count, int seed = 0) {
    std::vector<GifColor> colors;
    for (int i = 0; i < count; ++i) {
        // Red and blue wrap modulo 256, so green keeps the colours apart, for counts up to 256.
        // With seed 0, i = 40 gives red 280 - 256 = 24, green 215 and blue 520 % 256 = 8.
        colors.push_back(GifColor{static_cast<std::uint8_t>(i * 7 + seed),
                                  static_cast<std::uint8_t>(255 - i),
                                  static_cast<std::uint8_t>((i * 13 + 5 * seed) % 256)});
    }
    return colors;
}

namespace detail {
// UserData is the GifBytes given to EGifOpen; returning anything but length would count as a
// failed write.
inline int GifAppend(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<GifBytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

class GifMap {
  public:
    explicit GifMap(const std::vector<GifColor>& colors) {
        // No colours leaves map_ null, which giflib reads as no table and GifFreeMapObject
        // accepts.
        if (colors.empty()) return;
        std::vector<GifColorType> entries;
        for (const GifColor& c : colors) entries.push_back(GifColorType{c.r, c.g, c.b});
        // giflib copies the entries and takes only a power of two as the count: 4 colours work, 3
        // give null.
        map_ = GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
        if (map_ == nullptr) throw std::runtime_error("giflib refused a colour table");
    }
    ~GifMap() { GifFreeMapObject(map_); }
    GifMap(const GifMap&) = delete;
    GifMap& operator=(const GifMap&) = delete;
    ColorMapObject* get() const noexcept { return map_; }

  private:
    ColorMapObject* map_ = nullptr;
};

inline void GifCheck(int result, GifFileType* gif, const char* what) {
    if (result == GIF_ERROR) {
        throw std::runtime_error(std::string("giflib could not write the fixture's ") + what +
                                 " (" + GifErrorString(gif->Error) + ")");
    }
}

// The order in which an interlaced frame's rows are stored.
inline std::vector<int> GifRowOrder(int height, bool interlaced) {
    std::vector<int> order;
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    // First row and step of each pass. A height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5,
    // 7, 9; a pass that starts beyond the frame adds nothing.
    const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& pass : passes) {
        for (int y = pass[0]; y < height; y += pass[1]) order.push_back(y);
    }
    return order;
}

class GifWriter {
  public:
    explicit GifWriter(GifBytes& out) {
        int error = 0;
        gif_ = EGifOpen(&out, GifAppend, &error);
        if (gif_ == nullptr) throw std::runtime_error("giflib could not start writing");
        EGifSetGifVersion(gif_, true);
    }
    ~GifWriter() { Close(); }
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    GifFileType* get() const noexcept { return gif_; }
    // Closing writes the trailer and frees the handle. gif_ is cleared even before the throw, so a
    // second call, such as the destructor's, does nothing.
    void Close() {
        int error = 0;
        if (gif_ != nullptr && EGifCloseFile(gif_, &error) == GIF_ERROR) {
            gif_ = nullptr;
            throw std::runtime_error("giflib could not finish the fixture");
        }
        gif_ = nullptr;
    }

  private:
    GifFileType* gif_ = nullptr;
};
}  // namespace detail

inline GifBytes EncodeGif(const GifFixture& fixture) {
    GifBytes out;
    detail::GifWriter writer(out);
    GifFileType* gif = writer.get();
    const detail::GifMap global(fixture.palette);
    detail::GifCheck(
        EGifPutScreenDesc(gif, fixture.width, fixture.height, 8, fixture.background, global.get()),
        gif, "screen");
    for (const GifFrame& frame : fixture.frames) {
        if (frame.transparent || frame.disposal != DISPOSAL_UNSPECIFIED) {
            GraphicsControlBlock control{};
            control.DisposalMode = frame.disposal;
            control.DelayTime = 10;
            control.TransparentColor = frame.transparent.value_or(NO_TRANSPARENT_COLOR);
            GifByteType block[4];
            const auto length = static_cast<int>(EGifGCBToExtension(&control, block));
            detail::GifCheck(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, length, block), gif,
                             "graphic control block");
        }
        const detail::GifMap local(frame.palette);
        detail::GifCheck(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height,
                                          frame.interlaced, local.get()),
                         gif, "frame");
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width));
        // giflib stores lines in the order given and the interlaced flag only marks the frame, so
        // rows must be sent in pass order.
        for (const int y : detail::GifRowOrder(frame.height, frame.interlaced)) {
            for (int x = 0; x < frame.width; ++x) {
                line[static_cast<std::size_t>(x)] =
                    frame.indices[static_cast<std::size_t>(y * frame.width + x)];
            }
            detail::GifCheck(EGifPutLine(gif, line.data(), frame.width), gif, "pixels");
        }
        // giflib keeps a copy of the frame's table and does not free it before the next one.
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    // The trailer must be in out before the return; left to the destructor, it could come after
    // the return value was made.
    writer.Close();
    return out;
}

}  // namespace codectest
