// Decoding JPEG 2000 files with openjpeg: JP2 files and raw codestreams (J2K), grey or colour
// with or without alpha, of 1 to 16 bits per sample (other than 8 rounded to the nearest 8-bit
// level), signed or not; sYCC pictures are turned to RGB and CMYK ones as openjpeg's own tools
// turn them, and subsampled components are widened by repeating their samples.
//
// openjpeg decodes from memory here, so the file is read whole (bounded by what a picture within
// the pixel limit can need). Its header, read first, gives the picture's size and components,
// which are checked against the limit before openjpeg allocates them; strict decoding makes a
// codestream that ends early an error rather than a picture decoded short.
#include <openjpeg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "codecs/deep_rows.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

constexpr std::uint8_t kJp2Signature[] = {0,   0,   0,    0x0C, 'j',  'P',
                                          ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::uint8_t kCodestreamStart[] = {0xFF, 0x4F, 0xFF, 0x51};  // SOC, then SIZ

// Room for metadata boxes beside the codestream.
constexpr std::uint64_t kFileSlackBytes = std::uint64_t{64} << 20;
// Even lossless, four 16-bit components code in fewer bytes per pixel.
constexpr std::uint64_t kMostBytesPerPixel = 8;
constexpr std::size_t kStreamChunk = 64 * 1024;
constexpr std::uint32_t kMostComponents = 4;
constexpr std::uint32_t kMostBits = 16;

bool StartsWith(std::span<const std::uint8_t> head, std::span<const std::uint8_t> magic) {
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
}

std::uint64_t MostFileBytes(const TImageLimits& limits) {
    const std::uint64_t cap = (UINT64_MAX - kFileSlackBytes) / kMostBytesPerPixel;
    return std::min(limits.MaxPixels, cap) * kMostBytesPerPixel + kFileSlackBytes;
}

// The file in memory as openjpeg's stream reads it.
struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
};

OPJ_SIZE_T ReadSource(void* buffer, OPJ_SIZE_T count, void* user) {
    auto& source = *static_cast<Source*>(user);
    if (source.at >= source.size) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(count, source.size - source.at);
    std::memcpy(buffer, source.data + source.at, n);
    source.at += n;
    return n;
}

OPJ_OFF_T SkipSource(OPJ_OFF_T count, void* user) {
    auto& source = *static_cast<Source*>(user);
    if (count < 0) {
        if (static_cast<std::uint64_t>(-count) > source.at) return -1;
        source.at -= static_cast<std::size_t>(-count);
        return count;
    }
    const std::size_t room = source.size - source.at;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(
        static_cast<std::uint64_t>(count), static_cast<std::uint64_t>(room)));
    source.at += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL SeekSource(OPJ_OFF_T offset, void* user) {
    auto& source = *static_cast<Source*>(user);
    if (offset < 0 || static_cast<std::uint64_t>(offset) > source.size) return OPJ_FALSE;
    source.at = static_cast<std::size_t>(offset);
    return OPJ_TRUE;
}

// What openjpeg reports, kept for the refusal or for warnings once the picture is whole.
struct Messages {
    std::string error;
    std::vector<std::string> warnings;
};

std::string Trimmed(const char* text) {
    std::string s = text != nullptr ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

void OnError(const char* text, void* user) {
    auto& messages = *static_cast<Messages*>(user);
    if (messages.error.empty()) messages.error = Trimmed(text);
}

void OnWarning(const char* text, void* user) {
    static_cast<Messages*>(user)->warnings.push_back("openjpeg: " + Trimmed(text));
}

void OnInfo(const char*, void*) {}

struct StreamDestroy {
    void operator()(opj_stream_t* stream) const noexcept { opj_stream_destroy(stream); }
};
struct CodecDestroy {
    void operator()(opj_codec_t* codec) const noexcept { opj_destroy_codec(codec); }
};
struct ImageDestroy {
    void operator()(opj_image_t* image) const noexcept { opj_image_destroy(image); }
};

[[noreturn]] void Fail(const Messages& messages, const char* stage) {
    const std::string& text = messages.error;
    if (text.find("Stream too short") != std::string::npos ||
        text.find("truncated") != std::string::npos ||
        text.find("end of stream") != std::string::npos ||
        text.find("Not enough data") != std::string::npos ||
        text.find("inconsistent with stream length") != std::string::npos ||
        text.find("bytes remaining") != std::string::npos) {
        throw EInvalidGraphic("the file ends before the picture is complete (openjpeg: " + text +
                              ")");
    }
    throw EInvalidGraphic(std::string("openjpeg cannot ") + stage + " the JPEG 2000 picture" +
                          (text.empty() ? std::string() : " (" + text + ")"));
}

// One component's sample for picture pixel (x, y), as an unsigned level of `top`.
struct Plane {
    const OPJ_INT32* data;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t dx;
    std::uint32_t dy;
    std::int32_t offset;  // added to signed samples
    std::int32_t top;

    std::int32_t At(std::uint32_t x, std::uint32_t y) const noexcept {
        const std::uint32_t cx = std::min(x / dx, width - 1);
        const std::uint32_t cy = std::min(y / dy, height - 1);
        const std::int32_t v = data[static_cast<std::size_t>(cy) * width + cx] + offset;
        return std::clamp(v, 0, top);
    }
};

std::uint8_t Level(std::int32_t v, std::int32_t top) noexcept {
    if (top == 255) return static_cast<std::uint8_t>(v);
    return static_cast<std::uint8_t>((static_cast<std::int64_t>(v) * 255 + top / 2) / top);
}

std::uint32_t Be32(const std::uint8_t* p) noexcept {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Where the codestream starts: at 0 in a raw one, in a JP2 file the contents of its top-level
// "jp2c" box; bytes.size() when there is none.
std::size_t CodestreamStart(const std::vector<std::uint8_t>& bytes, bool jp2) {
    if (!jp2) return 0;
    std::size_t at = 0;
    while (at + 8 <= bytes.size()) {
        std::uint64_t length = Be32(bytes.data() + at);
        std::size_t header = 8;
        if (length == 1) {
            if (at + 16 > bytes.size()) break;
            length =
                (std::uint64_t{Be32(bytes.data() + at + 8)} << 32) | Be32(bytes.data() + at + 12);
            header = 16;
        }
        if (std::memcmp(bytes.data() + at + 4, "jp2c", 4) == 0) return at + header;
        if (length == 0 || length < header || length > bytes.size() - at) break;
        at += static_cast<std::size_t>(length);
    }
    return bytes.size();
}

// The image and tile size marker (SIZ), read before openjpeg sees the file: openjpeg sizes its
// structures by it as it reads the header (a few KiB a tile), so the picture, its components and
// its tiles are checked against the limit and the data first. Each tile needs a tile-part header
// (SOT and SOD, 14 bytes) in the codestream. Damage the check does not see is left to openjpeg.
void CheckSizeMarker(const std::vector<std::uint8_t>& bytes, bool jp2, const TImageLimits& limits) {
    constexpr std::size_t kSizBytes = 42;
    constexpr std::uint64_t kTilePartBytes = 14;
    const std::size_t start = CodestreamStart(bytes, jp2);
    if (start >= bytes.size()) return;  // openjpeg reports the missing codestream
    if (bytes.size() - start < kSizBytes) {
        throw EInvalidGraphic("the file ends before the picture is complete (in its header)");
    }
    const std::uint8_t* siz = bytes.data() + start;
    if (!StartsWith(std::span(siz, kSizBytes), kCodestreamStart)) return;
    const std::uint32_t xsiz = Be32(siz + 8);
    const std::uint32_t ysiz = Be32(siz + 12);
    const std::uint32_t xoff = Be32(siz + 16);
    const std::uint32_t yoff = Be32(siz + 20);
    const std::uint32_t tileWidth = Be32(siz + 24);
    const std::uint32_t tileHeight = Be32(siz + 28);
    const std::uint32_t tileX = Be32(siz + 32);
    const std::uint32_t tileY = Be32(siz + 36);
    const std::uint32_t components = (std::uint32_t{siz[40]} << 8) | siz[41];
    if (xsiz <= xoff || ysiz <= yoff) {
        throw EInvalidGraphic("the JPEG 2000 header declares no picture");
    }
    const std::uint64_t width = xsiz - xoff;
    const std::uint64_t height = ysiz - yoff;
    CheckPictureSize(TPictureFormat::Jpeg2000, width, height, 32, limits);
    if (components == 0 || components > kMostComponents) {
        throw EInvalidGraphic("the JPEG 2000 picture has " + std::to_string(components) +
                              " components; grey or colour with alpha, at most 4, are read");
    }
    if (tileWidth == 0 || tileHeight == 0 || tileX > xoff || tileY > yoff) {
        throw EInvalidGraphic("the JPEG 2000 header declares impossible tiles");
    }
    const std::uint64_t across = (std::uint64_t{xsiz} - tileX + tileWidth - 1) / tileWidth;
    const std::uint64_t down = (std::uint64_t{ysiz} - tileY + tileHeight - 1) / tileHeight;
    CheckDataCanHold("the JPEG 2000 header, in " + std::to_string(across * down) + " tiles,", width,
                     height, across * down * kTilePartBytes, std::uint64_t{bytes.size() - start});
}

}  // namespace

bool IsJpeg2000(std::span<const std::uint8_t> head) noexcept {
    return StartsWith(head, kJp2Signature) || StartsWith(head, kCodestreamStart);
}

void DecodeJpeg2000(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    const std::vector<std::uint8_t> bytes = ReadRest(stream, MostFileBytes(limits));
    const bool jp2 = StartsWith(bytes, kJp2Signature);
    CheckSizeMarker(bytes, jp2, limits);
    Messages messages;
    const std::unique_ptr<opj_codec_t, CodecDestroy> codec(
        opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec) throw EOutOfMemory("not enough memory to start decoding a JPEG 2000 picture");
    opj_set_error_handler(codec.get(), OnError, &messages);
    opj_set_warning_handler(codec.get(), OnWarning, &messages);
    opj_set_info_handler(codec.get(), OnInfo, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters) ||
        !opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE)) {
        Fail(messages, "start decoding");
    }

    Source source{bytes.data(), bytes.size()};
    const std::unique_ptr<opj_stream_t, StreamDestroy> input(opj_stream_create(kStreamChunk, 1));
    if (!input) throw EOutOfMemory("not enough memory to start decoding a JPEG 2000 picture");
    opj_stream_set_user_data(input.get(), &source, nullptr);
    opj_stream_set_user_data_length(input.get(), bytes.size());
    opj_stream_set_read_function(input.get(), ReadSource);
    opj_stream_set_skip_function(input.get(), SkipSource);
    opj_stream_set_seek_function(input.get(), SeekSource);

    opj_image_t* header = nullptr;
    const bool read = opj_read_header(input.get(), codec.get(), &header) != 0;
    const std::unique_ptr<opj_image_t, ImageDestroy> image(header);
    if (!read || !image) Fail(messages, "read the header of");
    if (image->x1 <= image->x0 || image->y1 <= image->y0) {
        throw EInvalidGraphic("the JPEG 2000 header declares no picture");
    }
    const std::uint64_t width = image->x1 - image->x0;
    const std::uint64_t height = image->y1 - image->y0;
    CheckPictureSize(TPictureFormat::Jpeg2000, width, height, 32, limits);
    const std::uint32_t components = image->numcomps;
    if (components == 0 || components > kMostComponents) {
        throw EInvalidGraphic("the JPEG 2000 picture has " + std::to_string(components) +
                              " components; grey or colour with alpha, at most 4, are read");
    }
    for (std::uint32_t c = 0; c < components; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (comp.prec == 0 || comp.prec > kMostBits) {
            throw EInvalidGraphic("the JPEG 2000 picture's component " + std::to_string(c + 1) +
                                  " has " + std::to_string(comp.prec) +
                                  "-bit samples; 1 to 16 bits are read");
        }
    }

    if (!opj_decode(codec.get(), input.get(), image.get()) ||
        !opj_end_decompress(codec.get(), input.get())) {
        Fail(messages, "decode");
    }
    // A JP2 palette makes colours of one component: the decoded image has its own count.
    const std::uint32_t decoded = image->numcomps;
    if (decoded == 0 || decoded > kMostComponents) {
        throw EInvalidGraphic("the JPEG 2000 picture decodes to " + std::to_string(decoded) +
                              " components; at most 4 are read");
    }
    std::vector<Plane> planes;
    for (std::uint32_t c = 0; c < decoded; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (comp.data == nullptr || comp.w == 0 || comp.h == 0 || comp.dx == 0 || comp.dy == 0 ||
            comp.prec == 0 || comp.prec > kMostBits) {
            throw EInvalidGraphic("openjpeg decoded the JPEG 2000 picture's component " +
                                  std::to_string(c + 1) + " to no samples");
        }
        const auto top = static_cast<std::int32_t>((std::uint32_t{1} << comp.prec) - 1);
        const std::int32_t offset = comp.sgnd ? std::int32_t{1} << (comp.prec - 1) : 0;
        planes.push_back({comp.data, comp.w, comp.h, comp.dx, comp.dy, offset, top});
    }

    const bool cmyk = image->color_space == OPJ_CLRSPC_CMYK && decoded == 4;
    const bool ycc = image->color_space == OPJ_CLRSPC_SYCC && decoded >= 3;
    const bool grey = decoded <= 2;
    const bool alpha = !cmyk && (decoded == 2 || decoded == 4);
    TPictureFacts facts;
    facts.Format = TPictureFormat::Jpeg2000;
    facts.Width = static_cast<int>(width);
    facts.Height = static_cast<int>(height);
    facts.ColorType = cmyk    ? TColorType::Cmyk
                      : grey  ? (alpha ? TColorType::GreyAlpha : TColorType::Grey)
                      : alpha ? TColorType::RgbAlpha
                              : TColorType::Rgb;
    facts.BitsPerSample = static_cast<int>(image->comps[0].prec);
    facts.Alpha = alpha;
    if (image->icc_profile_buf != nullptr && image->icc_profile_len > 0) {
        facts.IccProfile.assign(image->icc_profile_buf,
                                image->icc_profile_buf + image->icc_profile_len);
    }
    TPictureLayout layout;
    layout.Format = alpha ? pf32bit : pf24bit;
    layout.Width = facts.Width;
    layout.Height = facts.Height;
    const int channels = alpha ? 4 : 3;
    const std::size_t rowBytes = layout.RowBytes();
    const std::size_t pixelBytes = static_cast<std::size_t>(facts.Width * channels);
    // Grey and RGB(A) whose components share one precision have deep rows of their samples.
    bool onePrecision = true;
    for (const Plane& p : planes) onePrecision = onePrecision && p.top == planes[0].top;
    if (!cmyk && !ycc && onePrecision) {
        OfferDeepRows(sink, layout, facts.BitsPerSample, alpha, 1);
    }
    sink.Begin(facts, layout);

    RowSlots slots(sink, rowBytes);
    DeepBand deep(sink, layout, 1);
    for (int y = 0; y < facts.Height; ++y) {
        std::uint8_t* row = slots.Row(y);
        const auto py = static_cast<std::uint32_t>(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* out =
                row + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
            std::uint8_t rgb[3];
            if (grey) {
                rgb[0] = rgb[1] = rgb[2] = Level(planes[0].At(x, py), planes[0].top);
            } else if (cmyk) {
                // As openjpeg's tools turn CMYK to RGB: 255 (1 - c)(1 - k), truncated.
                const double k = 1.0 - planes[3].At(x, py) / static_cast<double>(planes[3].top);
                for (int c = 0; c < 3; ++c) {
                    const Plane& p = planes[static_cast<std::size_t>(c)];
                    const double level = 1.0 - p.At(x, py) / static_cast<double>(p.top);
                    rgb[c] = static_cast<std::uint8_t>(255.0 * level * k);
                }
            } else if (ycc) {
                // As openjpeg's tools turn sYCC to RGB, on the luma's scale.
                const std::int32_t top = planes[0].top;
                const std::int32_t half = (top + 1) / 2;
                const std::int32_t luma = planes[0].At(x, py);
                const std::int32_t cb = planes[1].At(x, py) - half;
                const std::int32_t cr = planes[2].At(x, py) - half;
                const std::int32_t r = luma + static_cast<std::int32_t>(1.402 * cr);
                const std::int32_t g = luma - static_cast<std::int32_t>(0.344 * cb + 0.714 * cr);
                const std::int32_t b = luma + static_cast<std::int32_t>(1.772 * cb);
                rgb[0] = Level(std::clamp(r, 0, top), top);
                rgb[1] = Level(std::clamp(g, 0, top), top);
                rgb[2] = Level(std::clamp(b, 0, top), top);
            } else {
                for (int c = 0; c < 3; ++c) {
                    const Plane& p = planes[static_cast<std::size_t>(c)];
                    rgb[c] = Level(p.At(x, py), p.top);
                }
            }
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
            if (alpha) out[3] = Level(planes.back().At(x, py), planes.back().top);
            if (deep.Active()) {
                std::uint16_t* d =
                    deep.Row(0) + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
                for (int c = 0; c < 3; ++c) {
                    d[c] = static_cast<std::uint16_t>(
                        planes[grey ? 0 : static_cast<std::size_t>(c)].At(x, py));
                }
                if (alpha) d[3] = static_cast<std::uint16_t>(planes.back().At(x, py));
            }
        }
        std::memset(row + pixelBytes, 0, rowBytes - pixelBytes);
        deep.Deliver(y, 1);
        slots.Deliver(y);
    }
    for (const std::string& warning : messages.warnings) sink.Warning(warning);
    sink.End();
}

}  // namespace vcl
