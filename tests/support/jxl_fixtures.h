/*
 * Turns a description of a small picture into the bytes of a JPEG XL file held in memory. The
 * caller fills a JxlFixture and passes it to EncodeJxl, which declares size, depth, alpha and
 * colour to a libjxl encoder, adds the frames in order, closes the input and drains the output.
 * The declarations have to precede the frames, and the input has to be closed for the file to be
 * finished. A checked step that does not succeed throws std::runtime_error naming that step.
 */
#pragma once
// JPEG XL files made with libjxl's own encoder, for the reader's tests: grey or RGB, with alpha
// or not, 8 or 16 bits, lossless or lossy, turned by an orientation, one frame or several.
#include <jxl/encode.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace codectest {

struct JxlFixture {
    int width = 1;
    int height = 1;
    int colorChannels = 3;  // 1 or 3
    bool alpha = false;
    int bits = 8;  // 8 or 16
    bool lossless = true;
    JxlOrientation orientation = JXL_ORIENT_IDENTITY;
    std::vector<std::uint8_t> iccProfile;  // empty: sRGB by its fields
    // Frames of width x height x channels samples, 8-bit or 16-bit native-endian; several make
    // an animation.
    std::vector<std::vector<std::uint16_t>> frames;
};

inline std::vector<std::uint8_t> EncodeJxl(const JxlFixture& f) {
    struct Destroy {
        void operator()(JxlEncoder* e) const noexcept { JxlEncoderDestroy(e); }
    };
    std::unique_ptr<JxlEncoder, Destroy> enc(JxlEncoderCreate(nullptr));
    const auto check = [](JxlEncoderStatus status, const char* what) {
        if (status != JXL_ENC_SUCCESS) throw std::runtime_error(what);
    };
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = static_cast<std::uint32_t>(f.width);
    info.ysize = static_cast<std::uint32_t>(f.height);
    info.bits_per_sample = static_cast<std::uint32_t>(f.bits);
    info.num_color_channels = static_cast<std::uint32_t>(f.colorChannels);
    info.alpha_bits = f.alpha ? static_cast<std::uint32_t>(f.bits) : 0;
    info.num_extra_channels = f.alpha ? 1 : 0;
    // Lossless coding needs the original colour space kept; with JXL_FALSE libjxl converts to XYB,
    // which cannot give back the exact samples.
    info.uses_original_profile = f.lossless ? JXL_TRUE : JXL_FALSE;
    info.orientation = f.orientation;
    if (f.frames.size() > 1) {
        info.have_animation = JXL_TRUE;
        // Ten ticks a second, with a duration of 1 tick set on each frame below, shows a frame for
        // 0.1 s.
        info.animation.tps_numerator = 10;
        info.animation.tps_denominator = 1;
    }
    check(JxlEncoderSetBasicInfo(enc.get(), &info), "basic info");
    if (f.alpha) {
        JxlExtraChannelInfo extra;
        JxlEncoderInitExtraChannelInfo(JXL_CHANNEL_ALPHA, &extra);
        extra.bits_per_sample = static_cast<std::uint32_t>(f.bits);
        check(JxlEncoderSetExtraChannelInfo(enc.get(), 0, &extra), "alpha channel");
    }
    if (f.iccProfile.empty()) {
        JxlColorEncoding color;
        JxlColorEncodingSetToSRGB(&color, f.colorChannels == 1 ? JXL_TRUE : JXL_FALSE);
        check(JxlEncoderSetColorEncoding(enc.get(), &color), "colour encoding");
    } else {
        check(JxlEncoderSetICCProfile(enc.get(), f.iccProfile.data(), f.iccProfile.size()),
              "ICC profile");
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
    check(JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 3), "effort");
    if (f.lossless) {
        check(JxlEncoderSetFrameLossless(settings, JXL_TRUE), "lossless");
    } else {
        check(JxlEncoderSetFrameDistance(settings, 1.0f), "distance");
    }
    // Alpha is interleaved after the colour samples, and the final 0 means rows without padding: a
    // 3 x 2 RGB picture with alpha at 16 bits takes 3 * 2 * 4 * 2 = 48 bytes.
    const JxlPixelFormat format{static_cast<std::uint32_t>(f.colorChannels + (f.alpha ? 1 : 0)),
                                f.bits == 8 ? JXL_TYPE_UINT8 : JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN,
                                0};
    for (const auto& samples : f.frames) {
        if (f.frames.size() > 1) {
            JxlFrameHeader header;
            JxlEncoderInitFrameHeader(&header);
            header.duration = 1;
            check(JxlEncoderSetFrameHeader(settings, &header), "frame header");
        }
        std::vector<std::uint8_t> bytes;
        if (f.bits == 8) {
            // Samples sit in 16-bit elements at either depth; only the low byte survives here, so
            // 300 would become 44.
            for (const std::uint16_t s : samples) bytes.push_back(static_cast<std::uint8_t>(s));
        } else {
            bytes.resize(samples.size() * 2);
            std::memcpy(bytes.data(), samples.data(), bytes.size());
        }
        check(JxlEncoderAddImageFrame(settings, &format, bytes.data(), bytes.size()), "frame");
    }
    JxlEncoderCloseInput(enc.get());
    std::vector<std::uint8_t> out(4096);
    std::uint8_t* next = out.data();
    std::size_t room = out.size();
    for (;;) {
        const JxlEncoderStatus status = JxlEncoderProcessOutput(enc.get(), &next, &room);
        if (status == JXL_ENC_SUCCESS) break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT) throw std::runtime_error("encoding");
        // The offset is taken before resize, which may move the buffer and leave next dangling.
        // With 4090 of 4096 bytes used, the buffer grows to 8192, next points at byte 4090 and
        // room becomes 4102.
        const std::size_t used = static_cast<std::size_t>(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used;
        room = out.size() - used;
    }
    // Drops the unused tail, so the size of the result is the size of the file.
    out.resize(static_cast<std::size_t>(next - out.data()));
    return out;
}

}  // namespace codectest
