/*
 * Encodes the component samples of a J2kFixture into a JPEG 2000 file in memory. EncodeJ2k lays
 * out the components, copies the samples into an openjpeg image, sets up the codec and runs it on
 * a stream whose callbacks write to a local Sink; for CMYK in a JP2 it then patches the colour
 * box. unique_ptr handles free openjpeg's objects, also when a step throws.
 */
#pragma once
// JPEG 2000 files made with openjpeg's own encoder, for the reader's tests: JP2 files or raw
// codestreams, of any component count, precision, signedness and subsampling, lossless (the
// reversible wavelet) or lossy, in sRGB, grey, sYCC or CMYK.
#include <openjpeg.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace codectest {

struct J2kFixture {
    int width = 1;
    int height = 1;
    int components = 3;
    int bits = 8;
    bool isSigned = false;
    bool jp2 = true;
    bool lossless = true;
    OPJ_COLOR_SPACE colorSpace = OPJ_CLRSPC_SRGB;
    // When not empty, dx and dy each need one entry per component; either may be given alone.
    std::vector<int> dx;  // per component subsampling, 1 when empty
    std::vector<int> dy;
    // Each component's samples, (width / dx) x (height / dy), rows first.
    std::vector<std::vector<std::int32_t>> samples;
};

inline std::vector<std::uint8_t> EncodeJ2k(const J2kFixture& f) {
    std::vector<opj_image_cmptparm_t> parameters(static_cast<std::size_t>(f.components));
    for (int c = 0; c < f.components; ++c) {
        opj_image_cmptparm_t& p = parameters[static_cast<std::size_t>(c)];
        std::memset(&p, 0, sizeof p);
        p.dx = f.dx.empty() ? 1u : static_cast<OPJ_UINT32>(f.dx[static_cast<std::size_t>(c)]);
        p.dy = f.dy.empty() ? 1u : static_cast<OPJ_UINT32>(f.dy[static_cast<std::size_t>(c)]);
        // Rounds up, so that a partly covered last column still has a sample: a width of 5 with dx
        // 2 gives (5 + 1) / 2 = 3. The fixture's samples must match this size.
        p.w = (static_cast<OPJ_UINT32>(f.width) + p.dx - 1) / p.dx;
        p.h = (static_cast<OPJ_UINT32>(f.height) + p.dy - 1) / p.dy;
        p.prec = static_cast<OPJ_UINT32>(f.bits);
        p.sgnd = f.isSigned ? 1u : 0u;
    }
    struct ImageDestroy {
        void operator()(opj_image_t* i) const noexcept { opj_image_destroy(i); }
    };
    struct CodecDestroy {
        void operator()(opj_codec_t* c) const noexcept { opj_destroy_codec(c); }
    };
    struct StreamDestroy {
        void operator()(opj_stream_t* s) const noexcept { opj_stream_destroy(s); }
    };
    std::unique_ptr<opj_image_t, ImageDestroy> image(
        opj_image_create(static_cast<OPJ_UINT32>(f.components), parameters.data(), f.colorSpace));
    if (!image) throw std::runtime_error("opj_image_create");
    image->x1 = static_cast<OPJ_UINT32>(f.width);
    image->y1 = static_cast<OPJ_UINT32>(f.height);
    for (int c = 0; c < f.components; ++c) {
        const auto& samples = f.samples[static_cast<std::size_t>(c)];
        opj_image_comp_t& comp = image->comps[c];
        // The memcpy relies on this: too few samples would be read past their end, too many
        // written past comp.data.
        if (samples.size() != static_cast<std::size_t>(comp.w) * comp.h)
            throw std::runtime_error("component size");
        std::memcpy(comp.data, samples.data(), samples.size() * sizeof(std::int32_t));
    }
    const bool cmyk = f.colorSpace == OPJ_CLRSPC_CMYK;
    // The last of two or four components is alpha, except in CMYK, where the fourth is an ink.
    if (!cmyk && (f.components == 2 || f.components == 4)) {
        image->comps[f.components - 1].alpha = 1;
    }

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.numresolution = 2;  // small pictures allow few
    if (!f.lossless) {
        settings.irreversible = 1;
        settings.tcp_numlayers = 1;
        settings.tcp_rates[0] = 0;  // no rate cut: the 9-7 wavelet's rounding only
        settings.cp_disto_alloc = 1;
    }
    std::unique_ptr<opj_codec_t, CodecDestroy> codec(
        opj_create_compress(f.jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec || !opj_setup_encoder(codec.get(), &settings, image.get()))
        throw std::runtime_error("opj_setup_encoder");

    // The write position, at, may lie before the end, as openjpeg goes back to fill in a JP2 box
    // length once it is known.
    struct Sink {
        std::vector<std::uint8_t> bytes;
        std::size_t at = 0;
    } sink;
    std::unique_ptr<opj_stream_t, StreamDestroy> stream(opj_stream_create(1 << 16, OPJ_FALSE));
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    opj_stream_set_write_function(stream.get(),
                                  [](void* buffer, OPJ_SIZE_T count, void* user) -> OPJ_SIZE_T {
                                      auto& out = *static_cast<Sink*>(user);
                                      // Overwrites what is there and grows only for the rest: 8
                                      // bytes at 96 of 100 make 104.
                                      if (out.bytes.size() < out.at + count)
                                          out.bytes.resize(out.at + count);
                                      std::memcpy(out.bytes.data() + out.at, buffer, count);
                                      out.at += count;
                                      return count;
                                  });
    opj_stream_set_skip_function(stream.get(), [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
        auto& out = *static_cast<Sink*>(user);
        out.at = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(out.at) + count);
        // Keeps at within bytes; a gap that was skipped is filled with zeros.
        if (out.bytes.size() < out.at) out.bytes.resize(out.at);
        return count;
    });
    opj_stream_set_seek_function(stream.get(), [](OPJ_OFF_T offset, void* user) -> OPJ_BOOL {
        auto& out = *static_cast<Sink*>(user);
        out.at = static_cast<std::size_t>(offset);
        if (out.bytes.size() < out.at) out.bytes.resize(out.at);
        return OPJ_TRUE;
    });
    // The three calls must run in this order, and the first failure stops the rest.
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get())) {
        throw std::runtime_error("openjpeg could not encode the fixture");
    }
    // openjpeg's writer has no enumeration for CMYK: the colour box gets it here (12).
    if (cmyk && f.jp2) {
        // Stops at the first match, in the header boxes, since the codestream behind them could
        // hold the same bytes by chance. The bound keeps i + 10, the last byte touched, in range.
        for (std::size_t i = 0; i + 11 <= sink.bytes.size(); ++i) {
            if (std::memcmp(sink.bytes.data() + i, "colr", 4) == 0 && sink.bytes[i + 4] == 1) {
                // Behind the type come the method (1, enumerated), two more bytes and a four-byte
                // big-endian colour space. With "colr" at 40 that is 47 to 50, and only the low
                // byte, 50, is set.
                sink.bytes[i + 10] = 12;
                break;
            }
        }
    }
    return sink.bytes;
}

}  // namespace codectest
