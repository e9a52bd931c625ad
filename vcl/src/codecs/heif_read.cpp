// Decoding HEIF and AVIF files with libheif: the primary picture (or another top-level one asked
// for), with its alpha, of 8 to 16 bits per sample (more than 8 are rounded to the nearest 8-bit
// level, v * 255 / max).
//
// libheif decodes from memory, so the file is read whole (bounded by what a picture within the
// pixel limit can need). The primary picture's size, and that of every grid or overlay, is checked
// against the limit before it is decoded, and libheif's own limit on each side is set no wider.
// The coded pictures' own headers (HEVC's and AV1's sequence headers) are left to their decoders.
//
// libheif holds a whole picture in RGB besides the codec's planes and its copy of them, and its
// YCbCr output is no way around that: asked for it, libheif 1.15 still converts the codec's
// planes to RGB and back (clipping changes them). So a plain AV1 or HEVC picture without alpha
// (one coded picture, not a grid, not rotated, mirrored or cropped) is given to dav1d or libde265
// here and converted a row at a time (heif_rows.h); the rest are libheif's, delivered from its
// planes of RGB.
#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "codecs/deep_rows.h"
#include "codecs/heif_boxes.h"
#include "codecs/heif_dav1d.h"
#include "codecs/heif_hevc.h"
#include "codecs/heif_rows.h"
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
struct NclxFree {
    void operator()(heif_color_profile_nclx* nclx) const noexcept {
        heif_nclx_color_profile_free(nclx);
    }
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

// Rows from planes, in bands the sink lends or of the decoder's own.
template <typename Convert>
void DeliverRows(TPictureSink& sink, const TPictureLayout& layout, std::size_t pixelBytes,
                 Convert convert) {
    const std::size_t rowBytes = layout.RowBytes();
    std::vector<std::uint8_t> scratch;
    for (int y = 0; y < layout.Height; ++y) {
        std::uint8_t* row = sink.RowTarget(y);
        if (row == nullptr) {
            scratch.resize(rowBytes);
            row = scratch.data();
        }
        convert(y, row);
        std::memset(row + pixelBytes, 0, rowBytes - pixelBytes);
        sink.Rows(y, 1, row, 0);
    }
}

// A plain AV1 picture without alpha decoded by dav1d itself, its rows converted from dav1d's own
// planes as libheif would convert them: no copy of the picture in libheif, and none in RGB.
// False, before any row, for a picture this does not convert as libheif would (grey, a matrix
// derived from primaries libheif would not know, identity in limited range) or one dav1d cannot
// decode: libheif then decodes it as any other (and says why it cannot).
bool DecodePlainAv1(std::span<const std::uint8_t> data, const heif_color_profile_nclx& nclx,
                    int bits, const TPictureLayout& layout, TPictureSink& sink) {
    Av1Picture decoded;
    if (DecodeAv1Still(data, decoded) != nullptr) return false;
    const Dav1dPicture& picture = decoded.Get();
    const int matrix = static_cast<int>(nclx.matrix_coefficients);
    const bool full = nclx.full_range_flag != 0;
    if (picture.p.w != layout.Width || picture.p.h != layout.Height ||
        picture.p.layout == DAV1D_PIXEL_LAYOUT_I400 || (matrix == 0 && !full) ||
        picture.p.bpc != bits) {
        return false;
    }
    const float primaries[8] = {nclx.color_primary_red_x,   nclx.color_primary_red_y,
                                nclx.color_primary_green_x, nclx.color_primary_green_y,
                                nclx.color_primary_blue_x,  nclx.color_primary_blue_y,
                                nclx.color_primary_white_x, nclx.color_primary_white_y};
    const HeifMatrix conversion = HeifMatrixOf(matrix, full, primaries);
    HeifYcbcrPlanes planes;
    for (int c = 0; c < 3; ++c) {
        planes.plane[c] = static_cast<const std::uint8_t*>(picture.data[c]);
        planes.stride[c] = picture.stride[c == 0 ? 0 : 1];
    }
    planes.width = picture.p.w;
    planes.bits = picture.p.bpc;
    planes.shiftX = picture.p.layout == DAV1D_PIXEL_LAYOUT_I444 ? 0 : 1;
    planes.shiftY = picture.p.layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
    DeliverRows(sink, layout, static_cast<std::size_t>(layout.Width) * 3,
                [&](int y, std::uint8_t* row) { HeifBgrRow(planes, conversion, y, row); });
    return true;
}

// Whether libheif knows these colour values of an HEVC picture's own header (it notes those it
// does not as faults), and converts with the matrix as heif_rows.h does.
bool PlainHevcColours(const HevcPicture& picture) {
    const int primaries = picture.Primaries();
    const int transfer = picture.Transfer();
    const int matrix = picture.Matrix();
    const bool knownPrimaries =
        (primaries >= 1 && primaries <= 12 && primaries != 3) || primaries == 22;
    const bool knownTransfer = transfer >= 1 && transfer <= 18 && transfer != 3;
    const bool convertedMatrix = matrix >= 0 && matrix <= 10 && matrix != 3 && matrix != 8;
    return knownPrimaries && knownTransfer && convertedMatrix;
}

// A plain HEVC picture without alpha decoded by libde265 itself, its rows converted from
// libde265's planes as libheif would convert them; as DecodePlainAv1 otherwise. Its colours are
// the file's description, else the picture's own header's.
bool DecodePlainHevc(const std::vector<std::span<const std::uint8_t>>& units,
                     const heif_color_profile_nclx* described, int bits,
                     const TPictureLayout& layout, TPictureSink& sink) {
    HevcPicture picture;
    if (DecodeHevcStill(units, picture) != nullptr) return false;
    if (picture.Width() != layout.Width || picture.Height() != layout.Height ||
        picture.Chroma() == 0 || picture.Bits() != bits) {
        return false;
    }
    float primaries[8] = {};
    int matrix = 0;
    bool full = true;
    if (described != nullptr) {
        matrix = static_cast<int>(described->matrix_coefficients);
        full = described->full_range_flag != 0;
        const float chromaticities[8] = {
            described->color_primary_red_x,   described->color_primary_red_y,
            described->color_primary_green_x, described->color_primary_green_y,
            described->color_primary_blue_x,  described->color_primary_blue_y,
            described->color_primary_white_x, described->color_primary_white_y};
        std::copy(std::begin(chromaticities), std::end(chromaticities), primaries);
    } else {
        if (!PlainHevcColours(picture)) return false;
        matrix = picture.Matrix();
        full = picture.FullRange();
    }
    if (matrix == 0 && !full) return false;
    const HeifMatrix conversion = HeifMatrixOf(matrix, full, primaries);
    HeifYcbcrPlanes planes;
    for (int c = 0; c < 3; ++c) {
        int stride = 0;
        planes.plane[c] = picture.Plane(c, stride);
        planes.stride[c] = stride;
        if (planes.plane[c] == nullptr) return false;
    }
    planes.width = layout.Width;
    planes.bits = picture.Bits();
    planes.shiftX = picture.Chroma() == 3 ? 0 : 1;
    planes.shiftY = picture.Chroma() == 1 ? 1 : 0;
    DeliverRows(sink, layout, static_cast<std::size_t>(layout.Width) * 3,
                [&](int y, std::uint8_t* row) { HeifBgrRow(planes, conversion, y, row); });
    return true;
}

// Row `y` of libheif's planes as a deep row of `bits`-bit samples: a plane of more than 8 bits
// holds 16-bit samples, each kept below 2^bits; one of 8 bits or fewer (an alpha plane beside
// deeper colours) is scaled to the row's levels.
void DeepRow(const HeifRgbPlanes& planes, int y, std::uint16_t* row, int channels, int bits) {
    const std::uint32_t top = (std::uint32_t{1} << bits) - 1;
    for (int c = 0; c < channels; ++c) {
        const std::uint8_t* source =
            planes.plane[c] + static_cast<std::ptrdiff_t>(y) * planes.stride[c];
        std::uint16_t* out = row + c;
        if (planes.bits[c] > 8) {
            for (int x = 0; x < planes.width; ++x, source += 2, out += channels) {
                std::uint16_t v = 0;
                std::memcpy(&v, source, sizeof v);  // the host's order, as libheif stores them
                *out = static_cast<std::uint16_t>(std::min<std::uint32_t>(v, top));
            }
        } else {
            const std::uint32_t from = (std::uint32_t{1} << planes.bits[c]) - 1;
            for (int x = 0; x < planes.width; ++x, ++source, out += channels) {
                const std::uint32_t v = std::min<std::uint32_t>(*source, from);
                *out = static_cast<std::uint16_t>((v * top + from / 2) / from);
            }
        }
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
    heif_item_id chosenId = 0;
    if (limits.Frame == 0) {
        Check(heif_context_get_primary_image_ID(context.get(), &chosenId), format);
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
        chosenId = ids[static_cast<std::size_t>(limits.Frame)];
        Check(heif_context_get_image_handle(context.get(), chosenId, &chosen), format);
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
    // A plain AV1 picture without alpha, its colours described in the file, goes to dav1d
    // directly: its planes (as dav1d pads them) and its data, beside the file.
    std::optional<std::vector<std::uint8_t>> av1;
    std::optional<std::vector<std::span<const std::uint8_t>>> hevc;
    std::unique_ptr<heif_color_profile_nclx, NclxFree> nclx;
    {
        // libheif may hand out a description it also calls faulty (values it does not know).
        heif_color_profile_nclx* described = nullptr;
        const bool read = heif_image_handle_get_nclx_color_profile(handle.get(), &described).code ==
                          heif_error_Ok;
        nclx.reset(described);
        if (!read) nclx.reset();
    }
    // A sink that wants a deeper picture's stored samples gets them from libheif's planes.
    const bool deepRows = deep && sink.WantsDeepRows();
    if (format == TPictureFormat::Avif && !alpha && !deepRows && nclx && HaveDav1d()) {
        av1 = HeifPlainAv1Data(bytes, chosenId);
    }
    if (format == TPictureFormat::Heif && !alpha && !deepRows && HaveLibde265()) {
        hevc = HeifPlainHevcUnits(bytes, chosenId);
    }
    if (av1) {
        layout.DecoderBytes =
            Av1DecoderBytes(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                            deep, av1->size() + bytes.size());
    }
    if (hevc) {
        std::uint64_t unitBytes = 0;
        for (const auto& unit : *hevc) unitBytes += unit.size();
        layout.DecoderBytes =
            HevcDecoderBytes(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                             deep, unitBytes + bytes.size());
    }
    if (deep) OfferDeepRows(sink, layout, bits, alpha, 1);
    sink.Begin(facts, layout);
    // A picture of other bits than the file declares is left to libheif, which refuses it.
    if ((av1 && DecodePlainAv1(*av1, *nclx, bits, layout, sink)) ||
        (hevc && DecodePlainHevc(*hevc, nclx.get(), bits, layout, sink))) {
        sink.End();
        return;
    }

    const std::unique_ptr<heif_decoding_options, OptionsFree> options(
        heif_decoding_options_alloc());
    if (!options) throw EOutOfMemory("not enough memory to start decoding a HEIF picture");
    options->decoder_id = av1Decoder;
    // Planes of RGB: libheif's interleaved forms are these samples copied once more, a second
    // whole picture beside them.
    heif_image* decodedImage = nullptr;
    Check(heif_decode_image(handle.get(), &decodedImage, heif_colorspace_RGB, heif_chroma_444,
                            options.get()),
          format);
    const std::unique_ptr<heif_image, ImageRelease> image(decodedImage);
    HeifRgbPlanes planes;
    planes.width = width;
    constexpr heif_channel kPlanes[4] = {heif_channel_R, heif_channel_G, heif_channel_B,
                                         heif_channel_Alpha};
    bool matches = true;
    for (int c = 0; c < channels; ++c) {
        const heif_channel channel = kPlanes[c];
        int planeStride = 0;
        planes.plane[c] = heif_image_get_plane_readonly(image.get(), channel, &planeStride);
        planes.stride[c] = planeStride;
        planes.bits[c] = heif_image_get_bits_per_pixel_range(image.get(), channel);
        const int storedBits = planes.bits[c] > 8 ? 16 : 8;
        matches = matches && planes.plane[c] != nullptr &&
                  planeStride >= width * (storedBits / 8) && planes.bits[c] >= 1 &&
                  planes.bits[c] <= 16 && heif_image_get_width(image.get(), channel) == width &&
                  heif_image_get_height(image.get(), channel) == height;
    }
    if (!matches) {
        throw EInvalidGraphic("libheif decoded the " + std::string(PictureFormatName(format)) +
                              " picture to other pixels than its header declares");
    }

    // Faults libheif decoded around (it decodes leniently by default), reported once the picture
    // is whole.
    std::vector<std::string> warnings;
    heif_error warning{};
    while (heif_image_get_decoding_warnings(image.get(), static_cast<int>(warnings.size()),
                                            &warning, 1) == 1) {
        warnings.push_back(std::string("libheif: ") +
                           (warning.message != nullptr ? warning.message : "a repaired fault"));
    }

    DeepBand deepRow(sink, layout, 1);
    DeliverRows(sink, layout, static_cast<std::size_t>(width * channels),
                [&](int y, std::uint8_t* row) {
                    HeifBgrRow(planes, y, row);
                    if (deepRow.Active()) {
                        DeepRow(planes, y, deepRow.Row(0), channels, layout.DeepBits);
                        deepRow.Deliver(y, 1);
                    }
                });
    for (const std::string& reason : warnings) sink.Warning(reason);
    sink.End();
}

std::uint64_t Av1DecoderBytes(std::uint64_t width, std::uint64_t height, bool deep,
                              std::uint64_t dataBytes) {
    // dav1d pads each side to a multiple of 128 and keeps a plane's worth of its own state.
    const std::uint64_t paddedWidth =
        (std::min<std::uint64_t>(width, UINT32_MAX) + 127) / 128 * 128;
    const std::uint64_t paddedHeight =
        (std::min<std::uint64_t>(height, UINT32_MAX) + 127) / 128 * 128;
    const std::uint64_t planes =
        SaturatingProduct({paddedWidth, paddedHeight, 4, deep ? 2u : 1u});  // 3 planes and state
    return planes > UINT64_MAX - dataBytes ? UINT64_MAX : planes + dataBytes;
}

std::uint64_t HevcDecoderBytes(std::uint64_t width, std::uint64_t height, bool deep,
                               std::uint64_t dataBytes) {
    // libde265's picture, padded to whole 64-pixel blocks, and its records of every 4x4 block
    // (motion, modes, transforms and deblocking: about 32 bytes each).
    const std::uint64_t blocksWide = (std::min<std::uint64_t>(width, UINT32_MAX) + 63) / 64 * 16;
    const std::uint64_t blocksHigh = (std::min<std::uint64_t>(height, UINT32_MAX) + 63) / 64 * 16;
    const std::uint64_t picture =
        SaturatingProduct({blocksWide * 4, blocksHigh * 4, 3, deep ? 2u : 1u});
    const std::uint64_t records = SaturatingProduct({blocksWide, blocksHigh, 32});
    const std::uint64_t sum = picture > UINT64_MAX - records ? UINT64_MAX : picture + records;
    return sum > UINT64_MAX - dataBytes ? UINT64_MAX : sum + dataBytes;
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
