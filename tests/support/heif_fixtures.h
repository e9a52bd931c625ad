/*
 * Turns a description of pictures and coding settings into the bytes of a HEIF or AVIF file in
 * memory. EncodeHeif sets up one encoder, has HeifImageOf copy each picture's samples into a
 * libheif image, encodes that into a shared context and finally writes the context out through
 * HeifAppend. The handles sit in unique_ptr with the small deleters below, and HeifCheck turns an
 * error result into an exception, so a throw on the way still frees them.
 */
#pragma once
// HEIF and AVIF fixtures made with libheif's own encoders (x265 for HEVC, aom for AV1): RGB or
// RGBA samples of 8 to 12 bits, lossless or lossy, an optional ICC profile, one or more pictures.
#include <libheif/heif.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace codectest {

using HeifBytes = std::vector<std::uint8_t>;

struct HeifPicture {
    int width = 1;
    int height = 1;
    int bits = 8;  // 8, or more: samples are then 16-bit values below 2^bits
    bool alpha = false;
    // width * height * (alpha ? 4 : 3) values, row by row, RGB(A).
    std::vector<std::uint16_t> samples;
};

struct HeifFixture {
    heif_compression_format compression = heif_compression_HEVC;
    // When set, quality, chroma, matrix and fullRange have no effect: coding is 4:4:4 with the
    // identity matrix at full range.
    bool lossless = true;
    int quality = 90;
    const char* chroma = nullptr;  // lossy coding's subsampling ("420", "422", "444"), or default
    int matrix = -1;               // lossy coding's nclx matrix (and range), or none given
    // Takes effect only in lossy coding with a matrix of 0 or more.
    bool fullRange = true;
    std::vector<std::uint8_t> iccProfile;  // of the first picture
    std::vector<HeifPicture> pictures;     // the first is the primary one
};

namespace detail {
// unique_ptr calls these deleters only for a non-null handle, so they need no null check of their
// own.
struct HeifContextFree {
    void operator()(heif_context* c) const noexcept { heif_context_free(c); }
};
struct HeifEncoderRelease {
    void operator()(heif_encoder* e) const noexcept { heif_encoder_release(e); }
};
struct HeifImageRelease {
    void operator()(heif_image* i) const noexcept { heif_image_release(i); }
};
struct HeifOptionsFree {
    void operator()(heif_encoding_options* o) const noexcept { heif_encoding_options_free(o); }
};
struct HeifNclxFree {
    void operator()(heif_color_profile_nclx* n) const noexcept { heif_nclx_color_profile_free(n); }
};

inline void HeifCheck(const heif_error& error, const char* what) {
    if (error.code != heif_error_Ok) {
        throw std::runtime_error(std::string("libheif could not ") + what + ": " + error.message);
    }
}

// libheif counts its users; the decoder under test is another one.
class HeifLibrary {
  public:
    // If heif_init fails this throws and the destructor does not run, so heif_deinit only ever
    // pairs with a successful start.
    HeifLibrary() { HeifCheck(heif_init(nullptr), "start"); }
    ~HeifLibrary() { heif_deinit(); }
    HeifLibrary(const HeifLibrary&) = delete;
    HeifLibrary& operator=(const HeifLibrary&) = delete;
};

// Appends, so that the file may arrive in several pieces. The message is a string literal because
// the returned struct only points at it.
inline heif_error HeifAppend(heif_context*, const void* data, std::size_t size, void* out) {
    auto* bytes = static_cast<HeifBytes*>(out);
    const auto* first = static_cast<const std::uint8_t*>(data);
    bytes->insert(bytes->end(), first, first + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

inline std::unique_ptr<heif_image, HeifImageRelease> HeifImageOf(const HeifPicture& picture) {
    // More than 8 bits take two bytes per sample, little-endian whatever the host's byte order.
    const bool deep = picture.bits > 8;
    const heif_chroma chroma =
        deep ? (picture.alpha ? heif_chroma_interleaved_RRGGBBAA_LE
                              : heif_chroma_interleaved_RRGGBB_LE)
             : (picture.alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* raw = nullptr;
    HeifCheck(heif_image_create(picture.width, picture.height, heif_colorspace_RGB, chroma, &raw),
              "create a picture");
    std::unique_ptr<heif_image, HeifImageRelease> image(raw);
    HeifCheck(heif_image_add_plane(image.get(), heif_channel_interleaved, picture.width,
                                   picture.height, picture.bits),
              "add a plane");
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const int channels = picture.alpha ? 4 : 3;
    for (int y = 0; y < picture.height; ++y) {
        // Rows may be padded, so stride, not width * channels, leads from one to the next.
        std::uint8_t* row = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int i = 0; i < picture.width * channels; ++i) {
            // The samples have no padding: in an RGB picture 4 wide, row 2 starts at 2 * 4 * 3 =
            // 24, so i = 5 reads value 29.
            const std::uint16_t v =
                picture.samples[static_cast<std::size_t>(y * picture.width * channels + i)];
            if (deep) {
                // Low byte first: the 10-bit value 691 (0x2B3) is stored as B3, 02.
                row[2 * i] = static_cast<std::uint8_t>(v);
                row[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
            } else {
                row[i] = static_cast<std::uint8_t>(v);
            }
        }
    }
    return image;
}
}  // namespace detail

inline HeifBytes EncodeHeif(const HeifFixture& fixture) {
    // Declared first so that it is destroyed last, after the handles below have been released.
    const detail::HeifLibrary library;
    std::unique_ptr<heif_context, detail::HeifContextFree> context(heif_context_alloc());
    heif_encoder* rawEncoder = nullptr;
    detail::HeifCheck(
        heif_context_get_encoder_for_format(context.get(), fixture.compression, &rawEncoder),
        "find an encoder");
    std::unique_ptr<heif_encoder, detail::HeifEncoderRelease> encoder(rawEncoder);
    // Lossless coding keeps RGB only when it is stored as such: 4:4:4 with the identity matrix
    // (as heif-enc does it), and a second colour box beside an ICC profile to say so.
    std::unique_ptr<heif_encoding_options, detail::HeifOptionsFree> options(
        heif_encoding_options_alloc());
    std::unique_ptr<heif_color_profile_nclx, detail::HeifNclxFree> nclx(
        heif_nclx_color_profile_alloc());
    if (fixture.lossless) {
        detail::HeifCheck(heif_encoder_set_lossless(encoder.get(), 1), "set lossless coding");
        detail::HeifCheck(heif_encoder_set_parameter(encoder.get(), "chroma", "444"),
                          "set 4:4:4 chroma");
        nclx->matrix_coefficients = heif_matrix_coefficients_RGB_GBR;
        nclx->full_range_flag = 1;
        options->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
    } else {
        detail::HeifCheck(heif_encoder_set_lossy_quality(encoder.get(), fixture.quality),
                          "set the quality");
        if (fixture.chroma != nullptr) {
            detail::HeifCheck(heif_encoder_set_parameter(encoder.get(), "chroma", fixture.chroma),
                              "set the chroma");
        }
        // A matrix of -1 passes through here too, but the profile is attached to an image only
        // when the matrix is 0 or more.
        nclx->matrix_coefficients = static_cast<heif_matrix_coefficients>(fixture.matrix);
        nclx->full_range_flag = fixture.fullRange ? 1 : 0;
    }
    bool first = true;
    for (const HeifPicture& picture : fixture.pictures) {
        auto image = detail::HeifImageOf(picture);
        // Only the first picture carries the ICC profile; "prof" is the colour type of an
        // unrestricted one.
        if (first && !fixture.iccProfile.empty()) {
            detail::HeifCheck(
                heif_image_set_raw_color_profile(image.get(), "prof", fixture.iccProfile.data(),
                                                 fixture.iccProfile.size()),
                "set the ICC profile");
        }
        first = false;
        // With no matrix given, the image gets no nclx profile from here and the choice is left to
        // libheif.
        if (fixture.lossless || fixture.matrix >= 0) {
            detail::HeifCheck(heif_image_set_nclx_color_profile(image.get(), nclx.get()),
                              "set the matrix");
        }
        // The encoder and its options serve all the pictures. The null says that no handle to the
        // encoded picture is wanted.
        detail::HeifCheck(heif_context_encode_image(context.get(), image.get(), encoder.get(),
                                                    options.get(), nullptr),
                          "encode the fixture");
    }
    HeifBytes out;
    // The 1 is the version of the heif_writer struct. &out reaches HeifAppend as its last
    // argument.
    heif_writer writer{1, detail::HeifAppend};
    detail::HeifCheck(heif_context_write(context.get(), &writer, &out), "write the fixture");
    return out;
}

}  // namespace codectest
