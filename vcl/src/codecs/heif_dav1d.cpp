#include "codecs/heif_dav1d.h"

#include <dav1d/dav1d.h>
#include <dlfcn.h>
#include <libheif/heif.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <vector>

namespace vcl {
namespace {

// libheif's decoder plugin interface, version 3 (libheif 1.15): Debian does not install
// heif_plugin.h, so its layout is restated here and checked against a plugin libheif itself
// holds before this one is registered (see LayoutMatches).
struct DecoderPlugin {
    int plugin_api_version;
    const char* (*get_plugin_name)();
    void (*init_plugin)();
    void (*deinit_plugin)();
    int (*does_support_format)(heif_compression_format format);
    heif_error (*new_decoder)(void** decoder);
    void (*free_decoder)(void* decoder);
    heif_error (*push_data)(void* decoder, const void* data, size_t size);
    heif_error (*decode_image)(void* decoder, heif_image** image);
    void (*set_strict_decoding)(void* decoder, int strict);
    const char* id_name;
};
constexpr int kPluginVersion = 3;
constexpr char kId[] = "vcl-dav1d";

// dav1d's functions, each found by its name; all null when the library cannot be loaded.
struct Library {
#define VCL_DAV1D_FUNCTION(name) decltype(&::name) name = nullptr;
#define VCL_DAV1D_FUNCTIONS                    \
    VCL_DAV1D_FUNCTION(dav1d_default_settings) \
    VCL_DAV1D_FUNCTION(dav1d_open)             \
    VCL_DAV1D_FUNCTION(dav1d_close)            \
    VCL_DAV1D_FUNCTION(dav1d_data_wrap)        \
    VCL_DAV1D_FUNCTION(dav1d_data_unref)       \
    VCL_DAV1D_FUNCTION(dav1d_send_data)        \
    VCL_DAV1D_FUNCTION(dav1d_get_picture)      \
    VCL_DAV1D_FUNCTION(dav1d_picture_unref)
    VCL_DAV1D_FUNCTIONS
#undef VCL_DAV1D_FUNCTION
    bool loaded = false;
};

Library Load() noexcept {
    Library library;
    // Kept loaded for the life of the process, as a linked library would be.
    void* handle = ::dlopen("libdav1d.so.6", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return library;
    bool all = true;
#define VCL_DAV1D_FUNCTION(name)                                                \
    library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
    all = all && library.name != nullptr;
    VCL_DAV1D_FUNCTIONS
#undef VCL_DAV1D_FUNCTION
    if (!all) return Library{};
    library.loaded = true;
    return library;
}

const Library& Dav1d() noexcept {
    static const Library library = Load();
    return library;
}

heif_error Failure(const char* message) noexcept {
    return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, message};
}
const heif_error kOk = {heif_error_Ok, heif_suberror_Unspecified, "Success"};

// One picture's decode: the data libheif pushed (held here, lent to dav1d) and the decoder.
struct Decoder {
    std::vector<std::uint8_t> data;
    bool strict = false;
};

// dav1d's context, given back on every path.
class Context {
  public:
    explicit Context(const Dav1dSettings& settings) {
        if (Dav1d().dav1d_open(&context_, &settings) != 0) context_ = nullptr;
    }
    ~Context() {
        if (context_ != nullptr) Dav1d().dav1d_close(&context_);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    Dav1dContext* Get() const noexcept { return context_; }

  private:
    Dav1dContext* context_ = nullptr;
};

class Data {
  public:
    Data() { std::memset(&data_, 0, sizeof data_); }
    ~Data() { Dav1d().dav1d_data_unref(&data_); }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    Dav1dData* Get() noexcept { return &data_; }

  private:
    Dav1dData data_;
};

void KeepData(const std::uint8_t*, void*) {}  // the bytes are the Decoder's

int SupportsFormat(heif_compression_format format) {
    return format == heif_compression_AV1 ? 200 : 0;
}

const char* Name() {
    return "dav1d (the toolkit's own libheif plugin)";
}

heif_error NewDecoder(void** decoder) {
    *decoder = new (std::nothrow) Decoder;
    return *decoder != nullptr ? kOk
                               : heif_error{heif_error_Memory_allocation_error,
                                            heif_suberror_Unspecified, "out of memory"};
}

void FreeDecoder(void* decoder) {
    delete static_cast<Decoder*>(decoder);
}

void SetStrict(void* decoder, int strict) {
    static_cast<Decoder*>(decoder)->strict = strict != 0;
}

heif_error PushData(void* decoder, const void* data, size_t size) {
    auto& held = static_cast<Decoder*>(decoder)->data;
    try {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        held.insert(held.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, "out of memory"};
    }
    return kOk;
}

// The colour description the AV1 sequence header gives; values libheif does not know become
// warnings on the picture (errors when decoding strictly), as libheif's own plugins do.
heif_error SetColours(const Dav1dSequenceHeader& header, heif_image* image, bool strict) {
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (nclx == nullptr) return Failure("out of memory");
    const std::array<heif_error, 3> set = {
        heif_nclx_color_profile_set_color_primaries(nclx, static_cast<std::uint16_t>(header.pri)),
        heif_nclx_color_profile_set_transfer_characteristics(
            nclx, static_cast<std::uint16_t>(header.trc)),
        heif_nclx_color_profile_set_matrix_coefficients(nclx,
                                                        static_cast<std::uint16_t>(header.mtrx)),
    };
    for (const heif_error& error : set) {
        if (error.code == heif_error_Ok) continue;
        if (strict) {
            heif_nclx_color_profile_free(nclx);
            return error;
        }
        heif_image_add_decoding_warning(image, error);
    }
    nclx->full_range_flag = static_cast<std::uint8_t>(header.color_range != 0);
    const heif_error error = heif_image_set_nclx_color_profile(image, nclx);
    heif_nclx_color_profile_free(nclx);
    return error;
}

// dav1d's planes copied into a new libheif picture of the same layout and depth.
heif_error ToImage(const Dav1dPicture& picture, bool strict, heif_image** out) {
    const int width = picture.p.w;
    const int height = picture.p.h;
    const int bits = picture.p.bpc;
    const bool grey = picture.p.layout == DAV1D_PIXEL_LAYOUT_I400;
    heif_chroma chroma = heif_chroma_monochrome;
    int shiftX = 0;
    int shiftY = 0;
    switch (picture.p.layout) {
        case DAV1D_PIXEL_LAYOUT_I400:
            break;
        case DAV1D_PIXEL_LAYOUT_I420:
            chroma = heif_chroma_420;
            shiftX = shiftY = 1;
            break;
        case DAV1D_PIXEL_LAYOUT_I422:
            chroma = heif_chroma_422;
            shiftX = 1;
            break;
        case DAV1D_PIXEL_LAYOUT_I444:
            chroma = heif_chroma_444;
            break;
    }
    heif_image* image = nullptr;
    heif_error error = heif_image_create(
        width, height, grey ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma, &image);
    if (error.code != heif_error_Ok) return error;
    const std::size_t sampleBytes = bits > 8 ? 2 : 1;
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < (grey ? 1 : 3) && error.code == heif_error_Ok; ++c) {
        const int w = c == 0 ? width : (width + shiftX) >> shiftX;
        const int h = c == 0 ? height : (height + shiftY) >> shiftY;
        error = heif_image_add_plane(image, channels[c], w, h, bits);
        if (error.code != heif_error_Ok) break;
        int stride = 0;
        std::uint8_t* to = heif_image_get_plane(image, channels[c], &stride);
        if (to == nullptr) {
            error = Failure("libheif gave no plane to decode into");
            break;
        }
        const auto* from = static_cast<const std::uint8_t*>(picture.data[c]);
        const std::ptrdiff_t fromStride = picture.stride[c == 0 ? 0 : 1];
        for (int y = 0; y < h; ++y) {
            std::memcpy(to + static_cast<std::ptrdiff_t>(y) * stride, from + y * fromStride,
                        static_cast<std::size_t>(w) * sampleBytes);
        }
    }
    if (error.code == heif_error_Ok && picture.seq_hdr != nullptr) {
        error = SetColours(*picture.seq_hdr, image, strict);
    }
    if (error.code != heif_error_Ok) {
        heif_image_release(image);
        return error;
    }
    *out = image;
    return kOk;
}

// One still picture out of AV1 data, or the reason there is none.
const char* DecodeStill(std::span<const std::uint8_t> bytes, Av1Picture& picture) {
    if (bytes.empty()) return "the AV1 data hold no picture";
    Dav1dSettings settings;
    Dav1d().dav1d_default_settings(&settings);
    settings.max_frame_delay = 1;  // one still picture: no frames held back
    settings.all_layers = 0;
    // A frame larger than any AV1 level allows (the largest, 6.3, has 35.7 million pixels; large
    // AVIF pictures are grids of such frames) is a lying header, not a picture to allocate.
    settings.frame_size_limit = 1u << 28;
    const Context context(settings);
    if (context.Get() == nullptr) return "dav1d could not start";
    Data data;
    if (Dav1d().dav1d_data_wrap(data.Get(), bytes.data(), bytes.size(), KeepData, nullptr) != 0) {
        return "dav1d could not take the AV1 data";
    }
    // Data in, a picture out; once the data are all in, a picture that still does not come out
    // is not there.
    for (bool drained = false;;) {
        if (data.Get()->sz > 0) {
            const int sent = Dav1d().dav1d_send_data(context.Get(), data.Get());
            if (sent < 0 && sent != DAV1D_ERR(EAGAIN)) return "dav1d refused the AV1 data";
        }
        const int got = Dav1d().dav1d_get_picture(context.Get(), picture.Out());
        if (got == 0) {
            picture.Held();
            return nullptr;
        }
        if (got != DAV1D_ERR(EAGAIN)) return "dav1d could not decode the AV1 data";
        if (data.Get()->sz == 0) {
            if (drained) return "the AV1 data hold no picture";
            drained = true;
        }
    }
}

heif_error DecodeImage(void* decoder, heif_image** out) {
    Decoder& state = *static_cast<Decoder*>(decoder);
    Av1Picture picture;
    if (const char* failure = DecodeStill(state.data, picture)) return Failure(failure);
    return ToImage(picture.Get(), state.strict, out);
}

const DecoderPlugin kPlugin = {
    kPluginVersion, Name,        nullptr,   nullptr, SupportsFormat, NewDecoder, FreeDecoder,
    PushData,       DecodeImage, SetStrict, kId,
};

// Whether `descriptor` (libheif hands out its plugins as their descriptors) reads, through the
// layout above, as a version-3 plugin whose id is the one libheif reports for it.
bool LayoutMatches(const heif_decoder_descriptor* descriptor) noexcept {
    const char* id = heif_decoder_descriptor_get_id_name(descriptor);
    const auto* plugin = reinterpret_cast<const DecoderPlugin*>(descriptor);
    return id != nullptr && plugin->plugin_api_version == kPluginVersion && plugin->id_name == id;
}

}  // namespace

Av1Picture::Av1Picture() noexcept {
    std::memset(&picture_, 0, sizeof picture_);
}
Av1Picture::~Av1Picture() {
    if (held_) Dav1d().dav1d_picture_unref(&picture_);
}

bool HaveDav1d() noexcept {
    return Dav1d().loaded;
}

const char* DecodeAv1Still(std::span<const std::uint8_t> data, Av1Picture& picture) {
    if (!Dav1d().loaded) return "dav1d (libdav1d.so.6) could not be loaded";
    return DecodeStill(data, picture);
}

const char* RegisterDav1dDecoder() noexcept {
    if (!Dav1d().loaded) return nullptr;
    constexpr int kMostDecoders = 16;
    std::array<const heif_decoder_descriptor*, kMostDecoders> decoders{};
    const int count =
        heif_get_decoder_descriptors(heif_compression_AV1, decoders.data(), kMostDecoders);
    bool checked = false;
    for (int i = 0; i < count && i < kMostDecoders; ++i) {
        const heif_decoder_descriptor* descriptor = decoders[static_cast<std::size_t>(i)];
        const char* id = heif_decoder_descriptor_get_id_name(descriptor);
        if (id != nullptr && std::strcmp(id, kId) == 0) return kId;  // registered already
        if (!checked && !LayoutMatches(descriptor)) return nullptr;
        checked = true;
    }
    if (!checked) return nullptr;  // nothing to check the layout against
    const heif_error error =
        heif_register_decoder_plugin(reinterpret_cast<const heif_decoder_plugin*>(&kPlugin));
    return error.code == heif_error_Ok ? kId : nullptr;
}

}  // namespace vcl
