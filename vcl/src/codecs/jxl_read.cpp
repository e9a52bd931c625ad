// Decoding JPEG XL files with libjxl: lossy and lossless, grey or colour, with alpha, of 8 to 16
// bits per sample or floating point (rounded by libjxl to the nearest 8-bit level), the first
// frame of an animation, or the one asked for, as a viewer shows it (libjxl composes the frames'
// layers), turned as the file's orientation says.
//
// libjxl decodes from memory, so the file is read whole (bounded by what a picture within the
// pixel limit can need). A first pass reads only headers: the picture's size, checked against the
// limit before anything of its size is allocated, the colour profile and the frame count; the
// second decodes the first frame straight into the sink's rows when it offers them.
// The library is loaded when first needed (jxl_library.cpp), its functions hidden in the toolkit.
#define JXL_STATIC_DEFINE
#include <jxl/decode.h>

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

// Room for metadata boxes beside the codestream.
constexpr std::uint64_t kFileSlackBytes = std::uint64_t{64} << 20;
// Even lossless, 16-bit RGBA, a picture within the pixel limit codes in fewer bytes per pixel.
constexpr std::uint64_t kMostBytesPerPixel = 8;

const char kEndsEarly[] = "the file ends before the picture is complete";

std::uint64_t MostFileBytes(const TImageLimits& limits) {
    const std::uint64_t cap = (UINT64_MAX - kFileSlackBytes) / kMostBytesPerPixel;
    return std::min(limits.MaxPixels, cap) * kMostBytesPerPixel + kFileSlackBytes;
}

struct DecoderDestroy {
    void operator()(JxlDecoder* decoder) const noexcept { JxlDecoderDestroy(decoder); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderDestroy>;

Decoder NewDecoder(const std::vector<std::uint8_t>& bytes, int events) {
    if (JxlDecoderVersion() == 0) {
        throw EInvalidGraphic(
            "JPEG XL pictures cannot be decoded: libjxl (libjxl.so.0.7) could not be loaded");
    }
    Decoder decoder(JxlDecoderCreate(nullptr));
    if (!decoder) throw EOutOfMemory("not enough memory to start decoding a JPEG XL picture");
    // Input is left open: a file that ends early is told apart from damaged data by libjxl
    // asking for more.
    if (JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS ||
        JxlDecoderSetUnpremultiplyAlpha(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
        throw EInvalidGraphic("libjxl refused to start decoding the JPEG XL picture");
    }
    return decoder;
}

[[noreturn]] void FailStatus(JxlDecoderStatus status) {
    if (status == JXL_DEC_NEED_MORE_INPUT) throw EInvalidGraphic(kEndsEarly);
    if (status == JXL_DEC_ERROR) {
        throw EInvalidGraphic("the JPEG XL picture's data are damaged (libjxl cannot decode them)");
    }
    throw EInvalidGraphic("libjxl stopped decoding the JPEG XL picture unexpectedly (status " +
                          std::to_string(static_cast<int>(status)) + ")");
}

// What the headers say, read without decoding any picture.
struct JxlHeaders {
    JxlBasicInfo info{};
    int width = 0;  // as shown, after the orientation
    int height = 0;
    std::vector<std::uint8_t> iccProfile;
    // Frame headers read. libjxl skips a frame's data without reading them, so frames are
    // counted by their headers; the first frame's data are checked by decoding them.
    int frames = 0;
    bool restLost = false;  // the file is cut short or damaged after the last header read
};

std::vector<std::uint8_t> OriginalIccProfile(JxlDecoder* decoder) {
    // A profile described by its fields (sRGB, Display P3...) is not an embedded one.
    if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                           nullptr) == JXL_DEC_SUCCESS) {
        return {};
    }
    std::size_t size = 0;
    if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &size) !=
            JXL_DEC_SUCCESS ||
        size == 0) {
        return {};
    }
    std::vector<std::uint8_t> profile(size);
    if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL,
                                       profile.data(), size) != JXL_DEC_SUCCESS) {
        return {};
    }
    return profile;
}

JxlHeaders ReadHeaders(const std::vector<std::uint8_t>& bytes, const TImageLimits& limits) {
    const Decoder decoder =
        NewDecoder(bytes, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FRAME);
    JxlHeaders h;
    bool haveInfo = false;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        switch (status) {
            case JXL_DEC_BASIC_INFO: {
                if (JxlDecoderGetBasicInfo(decoder.get(), &h.info) != JXL_DEC_SUCCESS) {
                    FailStatus(JXL_DEC_ERROR);
                }
                const bool turned = h.info.orientation >= JXL_ORIENT_TRANSPOSE;
                const std::uint64_t width = turned ? h.info.ysize : h.info.xsize;
                const std::uint64_t height = turned ? h.info.xsize : h.info.ysize;
                CheckPictureSize(TPictureFormat::JpegXl, width, height, 32, limits);
                h.width = static_cast<int>(width);
                h.height = static_cast<int>(height);
                haveInfo = true;
                break;
            }
            case JXL_DEC_COLOR_ENCODING:
                h.iccProfile = OriginalIccProfile(decoder.get());
                break;
            case JXL_DEC_FRAME:
                ++h.frames;
                break;
            case JXL_DEC_SUCCESS:
                return h;
            case JXL_DEC_NEED_MORE_INPUT:
            case JXL_DEC_ERROR:
                // Frames after the first are counted as far as the file holds their headers.
                if (!haveInfo || h.frames == 0) FailStatus(status);
                h.restLost = true;
                return h;
            default:
                FailStatus(status);
        }
    }
}

// Where the first frame's pixels go: the sink's rows when it offers them all, else a picture of
// the decoder's own. libjxl hands over parts of rows, each pixel once, in no set order.
struct Target {
    std::vector<std::uint8_t*> rows;
    int colorChannels = 3;  // 1: grey, widened to BGR
    bool alpha = false;
};

void ToBgr(void* opaque, std::size_t x, std::size_t y, std::size_t count, const void* pixels) {
    const auto& target = *static_cast<const Target*>(opaque);
    const auto* in = static_cast<const std::uint8_t*>(pixels);
    const int outChannels = target.alpha ? 4 : 3;
    std::uint8_t* out = target.rows[y] + x * static_cast<std::size_t>(outChannels);
    for (std::size_t i = 0; i < count; ++i, out += outChannels) {
        if (target.colorChannels == 1) {
            out[0] = out[1] = out[2] = in[0];
            in += 1;
        } else {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            in += 3;
        }
        if (target.alpha) out[3] = *in++;
    }
}

// The stored samples of an integer picture of more than 8 bits, for a sink that wants them, come
// from a second decoding to 16-bit words: the 8-bit rows stay libjxl's own rounding. libjxl
// scales every depth to 0..65535, rounded, from which the stored value comes back exactly.
struct DeepTarget {
    std::uint16_t* words = nullptr;
    std::size_t rowWords = 0;
    int colorChannels = 3;
    bool alpha = false;
    std::uint32_t top = 65535;
};

void ToDeep(void* opaque, std::size_t x, std::size_t y, std::size_t count, const void* pixels) {
    const auto& target = *static_cast<const DeepTarget*>(opaque);
    const auto* in = static_cast<const std::uint16_t*>(pixels);
    const std::size_t outChannels = target.alpha ? 4 : 3;
    std::uint16_t* out = target.words + y * target.rowWords + x * outChannels;
    const auto stored = [top = target.top](std::uint16_t v) {
        return static_cast<std::uint16_t>((std::uint32_t{v} * top + 32767) / 65535);
    };
    for (std::size_t i = 0; i < count; ++i, out += outChannels) {
        const bool grey = target.colorChannels == 1;
        out[0] = stored(in[0]);
        out[1] = stored(in[grey ? 0 : 1]);
        out[2] = stored(in[grey ? 0 : 2]);
        in += grey ? 1 : 3;
        if (target.alpha) out[3] = stored(*in++);
    }
}

void DecodeDeep(const std::vector<std::uint8_t>& bytes, int frame, const Target& target,
                DeepTarget& deep) {
    const Decoder decoder = NewDecoder(bytes, JXL_DEC_FULL_IMAGE);
    if (frame > 0) JxlDecoderSkipFrames(decoder.get(), static_cast<std::size_t>(frame));
    const JxlPixelFormat format{
        static_cast<std::uint32_t>(target.colorChannels + (target.alpha ? 1 : 0)), JXL_TYPE_UINT16,
        JXL_NATIVE_ENDIAN, 0};
    bool set = false;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER && !set) {
            if (JxlDecoderSetImageOutCallback(decoder.get(), &format, ToDeep, &deep) !=
                JXL_DEC_SUCCESS) {
                throw EInvalidGraphic("libjxl cannot deliver the JPEG XL picture's samples");
            }
            set = true;
        } else if (status == JXL_DEC_FULL_IMAGE && set) {
            return;
        } else {
            FailStatus(status == JXL_DEC_SUCCESS ? JXL_DEC_NEED_MORE_INPUT : status);
        }
    }
}

TColorType ColorTypeOf(const JxlBasicInfo& info) {
    const bool alpha = info.alpha_bits > 0;
    if (info.num_color_channels == 1) return alpha ? TColorType::GreyAlpha : TColorType::Grey;
    return alpha ? TColorType::RgbAlpha : TColorType::Rgb;
}

}  // namespace

bool IsJxl(std::span<const std::uint8_t> head) noexcept {
    static constexpr std::uint8_t kCodestream[] = {0xFF, 0x0A};
    static constexpr std::uint8_t kContainer[] = {0,   0,   0,    0x0C, 'J',  'X',
                                                  'L', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    const auto starts = [head](std::span<const std::uint8_t> magic) {
        return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
    };
    return starts(kCodestream) || starts(kContainer);
}

void DecodeJxl(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    const std::vector<std::uint8_t> bytes = ReadRest(stream, MostFileBytes(limits));
    JxlHeaders h = ReadHeaders(bytes, limits);
    const JxlBasicInfo& info = h.info;
    if (info.num_color_channels != 1 && info.num_color_channels != 3) {
        throw EInvalidGraphic("the JPEG XL picture declares " +
                              std::to_string(info.num_color_channels) + " colour channels");
    }

    Target target;
    target.colorChannels = static_cast<int>(info.num_color_channels);
    target.alpha = info.alpha_bits > 0;
    TPictureFacts facts;
    facts.Format = TPictureFormat::JpegXl;
    facts.Width = h.width;
    facts.Height = h.height;
    facts.ColorType = ColorTypeOf(info);
    facts.BitsPerSample = static_cast<int>(info.bits_per_sample);
    facts.Alpha = target.alpha;
    facts.IccProfile = std::move(h.iccProfile);
    facts.Frames = h.frames;
    TPictureLayout layout;
    layout.Format = target.alpha ? pf32bit : pf24bit;
    layout.Width = h.width;
    layout.Height = h.height;
    const std::size_t rowBytes = layout.RowBytes();
    const std::size_t pixelBytes =
        static_cast<std::size_t>(h.width) * static_cast<std::size_t>(target.alpha ? 4 : 3);
    // Integer samples of one depth, colour and alpha alike, have deep rows: the whole picture's,
    // from a decoding of their own.
    if (info.exponent_bits_per_sample == 0 &&
        (!target.alpha || info.alpha_bits == info.bits_per_sample)) {
        OfferDeepRows(sink, layout, facts.BitsPerSample, target.alpha, h.height);
    }

    const Decoder decoder = NewDecoder(bytes, JXL_DEC_FULL_IMAGE);
    if (limits.Frame > 0) {
        // A later frame: libjxl skips those before it and composes it as the first is.
        if (limits.Frame >= h.frames) {
            throw EInvalidGraphic("the file has " + std::to_string(h.frames) +
                                      (h.frames == 1 ? " frame" : " frames") + ", not a frame " +
                                      std::to_string(limits.Frame + 1),
                                  TFailureKind::Unsupported);
        }
        JxlDecoderSkipFrames(decoder.get(), static_cast<std::size_t>(limits.Frame));
    }
    const JxlPixelFormat format{
        static_cast<std::uint32_t>(target.colorChannels + (target.alpha ? 1 : 0)), JXL_TYPE_UINT8,
        JXL_NATIVE_ENDIAN, 0};
    std::vector<std::uint8_t> own;
    bool begun = false;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder.get());
        if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER && !begun) {
            sink.Begin(facts, layout);
            begun = true;
            target.rows.resize(static_cast<std::size_t>(h.height));
            for (int y = 0; y < h.height; ++y) {
                target.rows[static_cast<std::size_t>(y)] = sink.RowTarget(y);
                if (target.rows[static_cast<std::size_t>(y)] == nullptr) {
                    own.assign(rowBytes * static_cast<std::size_t>(h.height), 0);
                    for (std::size_t i = 0; i < target.rows.size(); ++i)
                        target.rows[i] = own.data() + i * rowBytes;
                    break;
                }
            }
            for (std::uint8_t* row : target.rows) {
                std::memset(row + pixelBytes, 0, rowBytes - pixelBytes);
            }
            if (JxlDecoderSetImageOutCallback(decoder.get(), &format, ToBgr, &target) !=
                JXL_DEC_SUCCESS) {
                throw EInvalidGraphic("libjxl cannot deliver the JPEG XL picture's pixels");
            }
        } else if (status == JXL_DEC_FULL_IMAGE && begun) {
            break;  // the frame asked for, composed; the others are only counted
        } else {
            FailStatus(status == JXL_DEC_SUCCESS ? JXL_DEC_NEED_MORE_INPUT : status);
        }
    }
    std::vector<std::uint16_t> words;
    DeepTarget deep;
    if (layout.DeepBits > 0) {
        deep.rowWords =
            static_cast<std::size_t>(layout.DeepChannels) * static_cast<std::size_t>(h.width);
        words.resize(deep.rowWords * static_cast<std::size_t>(h.height));
        deep.words = words.data();
        deep.colorChannels = target.colorChannels;
        deep.alpha = target.alpha;
        deep.top = (std::uint32_t{1} << layout.DeepBits) - 1;
        DecodeDeep(bytes, limits.Frame, target, deep);
    }
    for (int y = 0; y < h.height; ++y) {
        if (!words.empty()) {
            sink.DeepRows(y, 1, words.data() + deep.rowWords * static_cast<std::size_t>(y), 0);
        }
        sink.Rows(y, 1, target.rows[static_cast<std::size_t>(y)], 0);
    }
    if (h.restLost) {
        sink.Warning("the JPEG XL file is cut short or damaged after the header of its frame " +
                     std::to_string(h.frames) + "; counted " + std::to_string(h.frames) +
                     (h.frames == 1 ? " frame" : " frames"));
    }
    sink.End();
}

}  // namespace vcl
