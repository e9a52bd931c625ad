// Decoding HEIF and AVIF files with libheif: the primary picture (or another top-level one asked
// for), with its alpha, of 8 to 16 bits per sample (more than 8 are rounded to the nearest 8-bit
// level, v * 255 / max).
//
// libheif decodes from memory, so the file is read whole (bounded by what a picture within the
// pixel limit can need). The primary picture's size, and that of every grid or overlay, is checked
// against the limit before it is decoded, and libheif's own limit on each side is set no wider.
// The coded pictures' own headers (HEVC's and AV1's sequence headers) are left to their decoders.
#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "codecs/deep_rows.h"
#include "codecs/heif_boxes.h"
#include "codecs/heif_dav1d.h"
#include "vcl/exception.h"
#include "vcl/picture_file.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// libheif's default limit for either side of a picture; the pixel limit may make it smaller.
constexpr std::uint64_t kLibheifSideLimit = 32768;
// Room for thumbnails, metadata and other pictures beside the primary one.
constexpr std::uint64_t kFileSlackBytes = std::uint64_t{64} << 20;

// The most bytes read from a HEIF file: even uncompressed, a picture within the pixel limit needs
// no more than 4 bytes per pixel once coded.
std::uint64_t MostFileBytes(const TImageLimits& limits) {
    const std::uint64_t cap = (UINT64_MAX - kFileSlackBytes) / 4;
    return std::min(limits.MaxPixels, cap) * 4 + kFileSlackBytes;
}

// One heif_init per decode, matched by its heif_deinit (libheif counts them).
class LibheifUse {
  public:
    LibheifUse() {
        const heif_error error = heif_init(nullptr);
        if (error.code != heif_error_Ok) {
            throw EInvalidGraphic(std::string("libheif could not start: ") + error.message);
        }
    }
    ~LibheifUse() { heif_deinit(); }
    LibheifUse(const LibheifUse&) = delete;
    LibheifUse& operator=(const LibheifUse&) = delete;
};

struct ContextFree {
    void operator()(heif_context* context) const noexcept { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const noexcept { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const noexcept { heif_image_release(image); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* options) const noexcept {
        heif_decoding_options_free(options);
    }
};

// The AV1 decoder to use: the toolkit's own dav1d plugin (heif_dav1d.h), else libaom's where
// libheif has it. libheif 1.15's dav1d plugin leaks the data it was given when dav1d refuses them
// (as it does some damaged files); libaom's does not. An id that does not fit the picture's codec
// is passed over by libheif, so HEVC pictures are not affected.
//
// Chosen once per process, while every other HEIF decode waits here: libheif's list of plugins is
// not guarded against one thread adding to it while another decodes. libheif then stays
// initialised for good, since its last heif_deinit would forget the plugin again.
const char* Av1DecoderId() {
    static const char* const id = []() -> const char* {
        if (heif_init(nullptr).code != heif_error_Ok) return nullptr;
        if (const char* own = RegisterDav1dDecoder()) return own;
        constexpr int kMostDecoders = 16;
        std::array<const heif_decoder_descriptor*, kMostDecoders> decoders{};
        const int count =
            heif_get_decoder_descriptors(heif_compression_AV1, decoders.data(), kMostDecoders);
        for (int i = 0; i < count && i < kMostDecoders; ++i) {
            const char* aom =
                heif_decoder_descriptor_get_id_name(decoders[static_cast<std::size_t>(i)]);
            if (aom != nullptr && std::strcmp(aom, "aom") == 0) return aom;
        }
        return nullptr;
    }();
    return id;
}

[[noreturn]] void Fail(const heif_error& error, TPictureFormat format) {
    const std::string name = PictureFormatName(format);
    const std::string text = error.message != nullptr ? error.message : "no reason given";
    if (error.subcode == heif_suberror_Security_limit_exceeded) {
        throw EInvalidGraphic("the " + name + " picture exceeds libheif's limits (" + text + ")",
                              TFailureKind::OverLimit);
    }
    if (error.code == heif_error_Memory_allocation_error) {
        throw EOutOfMemory("not enough memory to decode the " + name + " picture");
    }
    if (error.subcode == heif_suberror_End_of_data) {
        throw EInvalidGraphic("the file ends before the picture is complete",
                              TFailureKind::Truncated);
    }
    if (error.subcode == heif_suberror_Unsupported_codec) {
        const bool avif = format == TPictureFormat::Avif;
        if (!heif_have_decoder_for_format(avif ? heif_compression_AV1 : heif_compression_HEVC)) {
            throw EInvalidGraphic(name +
                                      " pictures cannot be decoded: the system's libheif has no " +
                                      (avif ? "AV1" : "HEVC") + " decoder",
                                  TFailureKind::Unsupported);
        }
        throw EInvalidGraphic(
            "the " + name + " picture is coded in a way the system's libheif cannot decode (" +
                text + ")",
            TFailureKind::Unsupported);
    }
    if (error.code == heif_error_Decoder_plugin_error) {
        throw EInvalidGraphic("the " + name + " picture's coded data are damaged (" + text + ")");
    }
    throw EInvalidGraphic("libheif cannot read the " + name + " file (" + text + ")");
}

void Check(const heif_error& error, TPictureFormat format) {
    if (error.code != heif_error_Ok) Fail(error, format);
}

// One row of libheif's interleaved RGB(A) samples as BGR(A) bytes.
void ConvertRow(const std::uint8_t* source, std::uint8_t* row, int width, int channels, int bits) {
    if (bits <= 8) {
        for (int x = 0; x < width; ++x, source += channels, row += channels) {
            row[0] = source[2];
            row[1] = source[1];
            row[2] = source[0];
            if (channels == 4) row[3] = source[3];
        }
        return;
    }
    // Little-endian samples of `bits` bits, rounded to the nearest 8-bit level.
    const std::uint32_t top = (std::uint32_t{1} << bits) - 1;
    const auto level = [top](const std::uint8_t* s) {
        const std::uint32_t v = std::min<std::uint32_t>(s[0] | (std::uint32_t{s[1]} << 8), top);
        return static_cast<std::uint8_t>((v * 255 + top / 2) / top);
    };
    for (int x = 0; x < width; ++x, source += 2 * channels, row += channels) {
        row[0] = level(source + 4);
        row[1] = level(source + 2);
        row[2] = level(source);
        if (channels == 4) row[3] = level(source + 6);
    }
}

// One row of libheif's little-endian samples as a deep row, each kept below 2^bits.
void DeepRow(const std::uint8_t* source, std::uint16_t* row, int width, int channels, int bits) {
    const std::uint32_t top = (std::uint32_t{1} << bits) - 1;
    const auto samples = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    for (std::size_t k = 0; k < samples; ++k, source += 2) {
        row[k] = static_cast<std::uint16_t>(
            std::min<std::uint32_t>(source[0] | (std::uint32_t{source[1]} << 8), top));
    }
}

}  // namespace

void DecodeHeif(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    const std::vector<std::uint8_t> bytes = ReadRest(stream, MostFileBytes(limits));
    const TPictureFormat format =
        DetectPictureFormat(bytes).value_or(TPictureFormat::Heif) == TPictureFormat::Avif
            ? TPictureFormat::Avif
            : TPictureFormat::Heif;

    // Grids and overlays are allocated at the size their own data state (see heif_boxes.h).
    for (const HeifDerivedSize& size : HeifDerivedSizes(bytes)) {
        CheckPictureSize(format, size.width, size.height, 32, limits);
    }

    const LibheifUse use;
    const char* const av1Decoder = Av1DecoderId();
    const std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context) throw EOutOfMemory("not enough memory to start reading a HEIF file");
    const auto side =
        std::min<std::uint64_t>(std::max<std::uint64_t>(limits.MaxPixels, 1), kLibheifSideLimit);
    heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(side));
    Check(heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(),
                                                     nullptr),
          format);

    const int pictures = std::max(heif_context_get_number_of_top_level_images(context.get()), 1);
    heif_image_handle* chosen = nullptr;
    if (limits.Frame == 0) {
        Check(heif_context_get_primary_image_handle(context.get(), &chosen), format);
    } else {
        // The pictures in order: the primary one first, as a viewer shows it, then the other
        // top-level ones in the file's order.
        if (limits.Frame >= pictures) {
            throw EInvalidGraphic("the file has " + std::to_string(pictures) +
                                      (pictures == 1 ? " frame" : " frames") + ", not a frame " +
                                      std::to_string(limits.Frame + 1),
                                  TFailureKind::Unsupported);
        }
        std::vector<heif_item_id> ids(static_cast<std::size_t>(pictures));
        ids.resize(static_cast<std::size_t>(std::max(
            heif_context_get_list_of_top_level_image_IDs(context.get(), ids.data(), pictures), 0)));
        heif_item_id primaryId = 0;
        Check(heif_context_get_primary_image_ID(context.get(), &primaryId), format);
        const auto primaryAt = std::find(ids.begin(), ids.end(), primaryId);
        if (primaryAt != ids.end()) std::rotate(ids.begin(), primaryAt, primaryAt + 1);
        if (static_cast<std::size_t>(limits.Frame) >= ids.size()) {
            throw EInvalidGraphic("the file's picture " + std::to_string(limits.Frame + 1) +
                                  " cannot be found");
        }
        Check(heif_context_get_image_handle(context.get(),
                                            ids[static_cast<std::size_t>(limits.Frame)], &chosen),
              format);
    }
    const std::unique_ptr<heif_image_handle, HandleRelease> handle(chosen);
    const int width = heif_image_handle_get_width(handle.get());
    const int height = heif_image_handle_get_height(handle.get());
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const int channels = alpha ? 4 : 3;
    if (width <= 0 || height <= 0) {
        throw EInvalidGraphic("the " + std::string(PictureFormatName(format)) +
                              " picture declares no size");
    }
    CheckPictureSize(format, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                     8 * channels, limits);
    // The coded picture, before rotation and cropping, is what gets decoded.
    const int codedWidth = heif_image_handle_get_ispe_width(handle.get());
    const int codedHeight = heif_image_handle_get_ispe_height(handle.get());
    if (codedWidth > 0 && codedHeight > 0) {
        CheckPictureSize(format, static_cast<std::uint64_t>(codedWidth),
                         static_cast<std::uint64_t>(codedHeight), 8 * channels, limits);
    }
    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
    if (bits <= 0 || bits > 16) {
        throw EInvalidGraphic("the " + std::string(PictureFormatName(format)) +
                              " picture declares " + std::to_string(bits) + "-bit samples");
    }
    const bool deep = bits > 8;

    TPictureFacts facts;
    facts.Format = format;
    facts.Width = width;
    facts.Height = height;
    facts.ColorType = alpha ? TColorType::RgbAlpha : TColorType::Rgb;
    facts.BitsPerSample = bits;
    facts.Alpha = alpha;
    const std::size_t profileBytes = heif_image_handle_get_raw_color_profile_size(handle.get());
    if (profileBytes > 0) {
        facts.IccProfile.resize(profileBytes);
        Check(heif_image_handle_get_raw_color_profile(handle.get(), facts.IccProfile.data()),
              format);
    }
    facts.Frames = pictures;
    TPictureLayout layout;
    layout.Format = alpha ? pf32bit : pf24bit;
    layout.Width = width;
    layout.Height = height;
    // libheif decodes the whole picture at once: the sink learns what that holds before it is.
    layout.DecoderBytes =
        HeifDecoderBytes(static_cast<std::uint64_t>(std::max(codedWidth, width)),
                         static_cast<std::uint64_t>(std::max(codedHeight, height)),
                         static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                         alpha, deep, bytes.size());
    if (deep) OfferDeepRows(sink, layout, bits, alpha, 1);
    sink.Begin(facts, layout);

    const std::unique_ptr<heif_decoding_options, OptionsFree> options(
        heif_decoding_options_alloc());
    if (!options) throw EOutOfMemory("not enough memory to start decoding a HEIF picture");
    options->decoder_id = av1Decoder;
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* decodedImage = nullptr;
    Check(
        heif_decode_image(handle.get(), &decodedImage, heif_colorspace_RGB, chroma, options.get()),
        format);
    const std::unique_ptr<heif_image, ImageRelease> image(decodedImage);
    int planeStride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &planeStride);
    const int sampleBits =
        deep ? heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) : 8;
    if (plane == nullptr || planeStride <= 0 ||
        heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != height || sampleBits < 1 ||
        sampleBits > 16) {
        throw EInvalidGraphic("libheif decoded the " + std::string(PictureFormatName(format)) +
                              " picture to other pixels than its header declares");
    }

    const std::size_t rowBytes = layout.RowBytes();
    const std::size_t pixelBytes = static_cast<std::size_t>(width * channels);
    // Faults libheif decoded around (it decodes leniently by default), reported once the picture
    // is whole.
    std::vector<std::string> warnings;
    heif_error warning{};
    while (heif_image_get_decoding_warnings(image.get(), static_cast<int>(warnings.size()),
                                            &warning, 1) == 1) {
        warnings.push_back(std::string("libheif: ") +
                           (warning.message != nullptr ? warning.message : "a repaired fault"));
    }

    std::vector<std::uint8_t> scratch;
    DeepBand deepRow(sink, layout, 1);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = sink.RowTarget(y);
        if (row == nullptr) {
            scratch.resize(rowBytes);
            row = scratch.data();
        }
        ConvertRow(plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(planeStride), row,
                   width, channels, sampleBits);
        std::memset(row + pixelBytes, 0, rowBytes - pixelBytes);
        if (deepRow.Active()) {
            DeepRow(plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(planeStride),
                    deepRow.Row(0), width, channels, layout.DeepBits);
            deepRow.Deliver(y, 1);
        }
        sink.Rows(y, 1, row, 0);
    }
    for (const std::string& reason : warnings) sink.Warning(reason);
    sink.End();
}

std::uint64_t HeifDecoderBytes(std::uint64_t codedWidth, std::uint64_t codedHeight,
                               std::uint64_t width, std::uint64_t height, bool alpha, bool deep,
                               std::uint64_t fileBytes) {
    const std::uint64_t sampleBytes = deep ? 2 : 1;
    const std::uint64_t planes = SaturatingProduct(
        {codedWidth, codedHeight, alpha ? 4u : 3u, sampleBytes, 2});  // the codec's and the copy
    const std::uint64_t interleaved =
        SaturatingProduct({width, height, alpha ? 4u : 3u, sampleBytes});
    const std::uint64_t sum = planes > UINT64_MAX - interleaved ? UINT64_MAX : planes + interleaved;
    return sum > UINT64_MAX - fileBytes ? UINT64_MAX : sum + fileBytes;
}

}  // namespace vcl
