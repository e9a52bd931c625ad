/*
 * Decodes one HEVC still with libde265 and leaves its planes to be read in place. DecodeHevcStill
 * starts a decoder, pushes the units, flushes, and decodes until a picture comes out. The
 * HevcPicture then holds decoder and picture together, and its destructor frees the decoder. Calls
 * go through one table of function pointers, shared by the process and filled on first use. The
 * accessors check neither the table nor the picture, so they may be called only after a decode
 * that returned nullptr.
 */
#include "codecs/heif_hevc.h"

#include <dlfcn.h>
#include <libde265/de265.h>

#include <climits>

namespace vcl {
namespace {

// libde265's functions, each found by its name; all null when the library cannot be loaded.
struct Library {
#define VCL_DE265_FUNCTION(name) decltype(&::name) name = nullptr;
// Expanded twice, to declare the pointers and to look them up, so a function added here gets both.
#define VCL_DE265_FUNCTIONS                                      \
    VCL_DE265_FUNCTION(de265_new_decoder)                        \
    VCL_DE265_FUNCTION(de265_free_decoder)                       \
    VCL_DE265_FUNCTION(de265_start_worker_threads)               \
    VCL_DE265_FUNCTION(de265_push_NAL)                           \
    VCL_DE265_FUNCTION(de265_flush_data)                         \
    VCL_DE265_FUNCTION(de265_decode)                             \
    VCL_DE265_FUNCTION(de265_get_next_picture)                   \
    VCL_DE265_FUNCTION(de265_get_image_plane)                    \
    VCL_DE265_FUNCTION(de265_get_image_width)                    \
    VCL_DE265_FUNCTION(de265_get_image_height)                   \
    VCL_DE265_FUNCTION(de265_get_chroma_format)                  \
    VCL_DE265_FUNCTION(de265_get_bits_per_pixel)                 \
    VCL_DE265_FUNCTION(de265_get_image_full_range_flag)          \
    VCL_DE265_FUNCTION(de265_get_image_colour_primaries)         \
    VCL_DE265_FUNCTION(de265_get_image_transfer_characteristics) \
    VCL_DE265_FUNCTION(de265_get_image_matrix_coefficients)
    VCL_DE265_FUNCTIONS
#undef VCL_DE265_FUNCTION
    bool loaded = false;
};

// All or nothing: if one function is missing, an empty table is returned, so `loaded` alone
// vouches for every pointer.
Library Load() noexcept {
    Library library;
    // Kept loaded for the life of the process, as a linked library would be.
    void* handle = ::dlopen("libde265.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return library;
    bool all = true;
#define VCL_DE265_FUNCTION(name)                                                \
    library.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
    all = all && library.name != nullptr;
    VCL_DE265_FUNCTIONS
#undef VCL_DE265_FUNCTION
    if (!all) return Library{};
    library.loaded = true;
    return library;
}

const Library& De265() noexcept {
    // A local static is initialised once even when threads race here; a failed load is remembered
    // too, and not tried again.
    static const Library library = Load();
    return library;
}

constexpr int kWorkerThreads = 4;

}  // namespace

HevcPicture::~HevcPicture() {
    if (decoder_ != nullptr) {
        De265().de265_free_decoder(static_cast<de265_decoder_context*>(decoder_));
    }
}

const std::uint8_t* HevcPicture::Plane(int channel, int& stride) const {
    // The pointer leads into the decoder's own picture, so it is good only while this HevcPicture
    // lives.
    return De265().de265_get_image_plane(image_, channel, &stride);
}
int HevcPicture::Width() const {
    return De265().de265_get_image_width(image_, 0);
}
int HevcPicture::Height() const {
    return De265().de265_get_image_height(image_, 0);
}
int HevcPicture::Bits() const {
    return De265().de265_get_bits_per_pixel(image_, 0);
}
int HevcPicture::Chroma() const {
    // DecodePlainHevc turns this into chroma shifts: 1 gives 1 across and 1 down, 2 gives 1 and 0,
    // 3 gives 0 and 0.
    return static_cast<int>(De265().de265_get_chroma_format(image_));
}
int HevcPicture::Matrix() const {
    return De265().de265_get_image_matrix_coefficients(image_);
}
int HevcPicture::Primaries() const {
    return De265().de265_get_image_colour_primaries(image_);
}
int HevcPicture::Transfer() const {
    return De265().de265_get_image_transfer_characteristics(image_);
}
bool HevcPicture::FullRange() const {
    return De265().de265_get_image_full_range_flag(image_) != 0;
}

bool HaveLibde265() noexcept {
    return De265().loaded;
}

const char* DecodeHevcStill(const std::vector<std::span<const std::uint8_t>>& units,
                            HevcPicture& picture) {
    if (!De265().loaded) return "libde265 (libde265.so.0) could not be loaded";
    de265_decoder_context* decoder = De265().de265_new_decoder();
    if (decoder == nullptr) return "libde265 could not start";
    // Handed over before anything can fail, so that each early return below leaves the decoder to
    // the destructor.
    picture.decoder_ = decoder;
    // Pictures coded in rows or tiles decode on several threads (three times as fast at four);
    // without them, or should the threads not start, on this one.
    (void)De265().de265_start_worker_threads(decoder, kWorkerThreads);
    for (const std::span<const std::uint8_t> unit : units) {
        // The size is tested first because libde265 takes the length as an int, which a larger one
        // would not fit.
        if (unit.size() > static_cast<std::size_t>(INT_MAX) ||
            De265().de265_push_NAL(decoder, unit.data(), static_cast<int>(unit.size()), 0,
                                   nullptr) != DE265_OK) {
            return "libde265 refused the HEVC data";
        }
    }
    // Marks the end of the data; without it the decoder could go on waiting for more units and
    // hold the picture back.
    if (De265().de265_flush_data(decoder) != DE265_OK) return "libde265 refused the HEVC data";
    // Decoded until the picture comes out or nothing more is left to decode.
    for (int more = 1; more != 0;) {
        if (De265().de265_decode(decoder, &more) != DE265_OK) {
            return "libde265 could not decode the HEVC data";
        }
        // The picture still belongs to the decoder, so it is not released separately. Null here
        // means decoding goes on while `more` is not 0.
        picture.image_ = De265().de265_get_next_picture(decoder);
        if (picture.image_ != nullptr) return nullptr;
    }
    return "the HEVC data hold no picture";
}

}  // namespace vcl
