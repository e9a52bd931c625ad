#pragma once
// WebP fixtures made with libwebp's own encoder and muxer: still pictures (lossy or lossless, with
// or without alpha, with an ICC profile) and animations whose frames sit at offsets on a canvas.
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace codectest {

using WebPBytes = std::vector<std::uint8_t>;

struct WebPStill {
    int width = 1;
    int height = 1;
    bool alpha = false;     // samples are RGBA, else RGB
    bool lossless = false;  // exact: RGB under transparent pixels is kept as well
    int quality = 90;
    std::vector<std::uint8_t> samples;  // width * height * (alpha ? 4 : 3), row by row
};

inline WebPBytes EncodeWebP(const WebPStill& still) {
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
        throw std::runtime_error("libwebp's encoder does not match its headers");
    }
    config.lossless = still.lossless ? 1 : 0;
    config.exact = still.lossless ? 1 : 0;
    config.quality = static_cast<float>(still.quality);
    picture.use_argb = still.lossless ? 1 : 0;
    picture.width = still.width;
    picture.height = still.height;
    const int channels = still.alpha ? 4 : 3;
    const int ok =
        still.alpha ? WebPPictureImportRGBA(&picture, still.samples.data(), still.width * channels)
                    : WebPPictureImportRGB(&picture, still.samples.data(), still.width * channels);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = ok && WebPEncode(&config, &picture);
    WebPBytes out;
    if (encoded) out.assign(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    WebPPictureFree(&picture);
    if (!encoded) throw std::runtime_error("libwebp could not encode the fixture");
    return out;
}

namespace detail {
struct MuxDeleter {
    void operator()(WebPMux* mux) const noexcept { WebPMuxDelete(mux); }
};
inline WebPBytes Assemble(WebPMux* mux) {
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux, &assembled) != WEBP_MUX_OK) {
        throw std::runtime_error("libwebpmux could not assemble the fixture");
    }
    WebPBytes out(assembled.bytes, assembled.bytes + assembled.size);
    WebPDataClear(&assembled);
    return out;
}
}  // namespace detail

// The still picture with an ICCP chunk holding `profile`.
inline WebPBytes WithIccProfile(const WebPBytes& still, const std::vector<std::uint8_t>& profile) {
    const WebPData image{still.data(), still.size()};
    std::unique_ptr<WebPMux, detail::MuxDeleter> mux(WebPMuxCreate(&image, 1));
    const WebPData icc{profile.data(), profile.size()};
    if (!mux || WebPMuxSetChunk(mux.get(), "ICCP", &icc, 1) != WEBP_MUX_OK) {
        throw std::runtime_error("libwebpmux could not add the ICC profile");
    }
    return detail::Assemble(mux.get());
}

struct WebPFrame {
    WebPStill picture;
    int x = 0;  // even, as the format requires
    int y = 0;
};

// An animation on a canvas of width x height: each frame a still picture at its offset, blended
// over the canvas.
inline WebPBytes EncodeWebPAnimation(int width, int height, const std::vector<WebPFrame>& frames) {
    std::unique_ptr<WebPMux, detail::MuxDeleter> mux(WebPMuxNew());
    if (!mux) throw std::runtime_error("libwebpmux could not start");
    for (const WebPFrame& frame : frames) {
        const WebPBytes still = EncodeWebP(frame.picture);
        WebPMuxFrameInfo info{};
        info.bitstream = WebPData{still.data(), still.size()};
        info.x_offset = frame.x;
        info.y_offset = frame.y;
        info.duration = 100;
        info.id = WEBP_CHUNK_ANMF;
        info.dispose_method = WEBP_MUX_DISPOSE_NONE;
        info.blend_method = WEBP_MUX_BLEND;
        if (WebPMuxPushFrame(mux.get(), &info, 1) != WEBP_MUX_OK) {
            throw std::runtime_error("libwebpmux could not add a frame");
        }
    }
    const WebPMuxAnimParams params{0, 0};
    if (WebPMuxSetAnimationParams(mux.get(), &params) != WEBP_MUX_OK ||
        WebPMuxSetCanvasSize(mux.get(), width, height) != WEBP_MUX_OK) {
        throw std::runtime_error("libwebpmux refused the animation's canvas");
    }
    return detail::Assemble(mux.get());
}

}  // namespace codectest
