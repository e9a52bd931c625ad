// Reading JPEG files made by libjpeg: grey, colour and CMYK pictures decode close to their source
// (the codec is lossy), and damaged, cut-off and oversized files are refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "codecs/decoders.h"
#include "reader_harness.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace {

using codectest::Bytes;
using codectest::EncodeJpeg;
using codectest::JpegFixture;

constexpr int kWidth = 32;
constexpr int kHeight = 24;

struct Rgb {
    int r, g, b;
};

// Smooth ramps, different in each channel, so that a swapped channel shows as a large error.
Rgb SourceColour(int x, int y) {
    return {x * 7 + 20, y * 9 + 10, 230 - (x + y) * 3};
}

// The expected colour of one CMYK sample: inverted inks (Adobe's form) or plain ones.
Rgb FromCmyk(const std::uint8_t* s, bool inverted) {
    auto level = [&](int c) {
        const int ink = inverted ? s[c] : 255 - s[c];
        const int k = inverted ? s[3] : 255 - s[3];
        return (ink * k + 127) / 255;
    };
    return {level(0), level(1), level(2)};
}

struct Case {
    const char* what;
    JpegFixture fixture;
    std::vector<Rgb> expected;
};

Case MakeCase(const char* what, int components, J_COLOR_SPACE input, J_COLOR_SPACE stored,
              bool adobe, bool progressive) {
    Case c{what, {}, {}};
    c.fixture.width = kWidth;
    c.fixture.height = kHeight;
    c.fixture.components = components;
    c.fixture.input = input;
    c.fixture.stored = stored;
    c.fixture.adobeMarker = adobe;
    c.fixture.progressive = progressive;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgb s = SourceColour(x, y);
            if (components == 1) {
                c.fixture.samples.push_back(static_cast<std::uint8_t>(s.r));
                c.expected.push_back({s.r, s.r, s.r});
            } else if (components == 3) {
                for (const int v : {s.r, s.g, s.b})
                    c.fixture.samples.push_back(static_cast<std::uint8_t>(v));
                c.expected.push_back(s);
            } else {
                const std::uint8_t cmyk[4] = {
                    static_cast<std::uint8_t>(s.r), static_cast<std::uint8_t>(s.g),
                    static_cast<std::uint8_t>(s.b), static_cast<std::uint8_t>(255 - x * 3)};
                c.fixture.samples.insert(c.fixture.samples.end(), cmyk, cmyk + 4);
                c.expected.push_back(FromCmyk(cmyk, adobe));
            }
        }
    }
    return c;
}

void Decode(const Bytes& file, vcl::TBitmap& bitmap, const vcl::TImageLimits& limits = {}) {
    vcl::TBytesStream stream(file);
    vcl::ReadJpeg(stream, bitmap, limits);
}

TEST(JpegRead, PicturesDecodeCloseToTheirSource) {
    const Case rows[] = {
        MakeCase("grey", 1, JCS_GRAYSCALE, JCS_UNKNOWN, false, false),
        MakeCase("colour stored as YCbCr", 3, JCS_RGB, JCS_UNKNOWN, false, false),
        MakeCase("colour stored as RGB", 3, JCS_RGB, JCS_RGB, false, false),
        MakeCase("progressive colour", 3, JCS_RGB, JCS_UNKNOWN, false, true),
        MakeCase("CMYK with Adobe marker (inverted)", 4, JCS_CMYK, JCS_CMYK, true, false),
        MakeCase("CMYK without Adobe marker", 4, JCS_CMYK, JCS_CMYK, false, false),
        MakeCase("YCCK", 4, JCS_CMYK, JCS_YCCK, true, false),
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.what);
        vcl::TBitmap bitmap;
        Decode(EncodeJpeg(row.fixture), bitmap);
        ASSERT_EQ(bitmap.PixelFormat(), vcl::pf24bit);
        ASSERT_EQ(bitmap.Width(), kWidth);
        ASSERT_EQ(bitmap.Height(), kHeight);
        int worst = 0;
        long total = 0;
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* pixel = bitmap.ScanLine(y);
            for (int x = 0; x < kWidth; ++x, pixel += 3) {
                const Rgb& e = row.expected[static_cast<std::size_t>(y * kWidth + x)];
                for (const int d : {pixel[0] - e.b, pixel[1] - e.g, pixel[2] - e.r}) {
                    worst = std::max(worst, std::abs(d));
                    total += std::abs(d);
                }
            }
        }
        EXPECT_LE(worst, 12);
        EXPECT_LE(static_cast<double>(total) / (kWidth * kHeight * 3), 2.0);
    }
}

Bytes SampleJpeg(bool progressive = false) {
    return EncodeJpeg(MakeCase("", 3, JCS_RGB, JCS_UNKNOWN, false, progressive).fixture);
}

void ExpectRefused(const Bytes& file, const std::string& fragment,
                   const vcl::TImageLimits& limits = {}) {
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf8bit);
    bitmap.SetSize(2, 3);
    try {
        Decode(file, bitmap, limits);
        ADD_FAILURE() << "accepted";
    } catch (const vcl::EInvalidGraphic& e) {
        EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
    EXPECT_EQ(bitmap.PixelFormat(), vcl::pf8bit);
    EXPECT_EQ(bitmap.Width(), 2);
}

Bytes Cut(const Bytes& file, std::size_t size) {
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
}

TEST(JpegRead, DataCutShortBeforeTheEndMarkerIsRefused) {
    // libjpeg would only warn and fill the rest of the picture with grey.
    const Bytes whole = SampleJpeg();
    std::size_t scan = 0;  // the start-of-scan marker; the entropy-coded data follows it
    while (scan + 1 < whole.size() && !(whole[scan] == 0xFF && whole[scan + 1] == 0xDA)) ++scan;
    ASSERT_LT(scan + 1, whole.size());
    Bytes file = Cut(whole, scan + (whole.size() - scan) / 2);
    file.insert(file.end(), {0xFF, 0xD9});
    ExpectRefused(file, "premature end of data segment");
}

// Rewrites the frame header's size fields.
Bytes WithFrameSize(Bytes file, int width, int height) {
    for (std::size_t i = 2; i + 9 < file.size(); ++i) {
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            file[i + 5] = static_cast<std::uint8_t>(height >> 8);
            file[i + 6] = static_cast<std::uint8_t>(height);
            file[i + 7] = static_cast<std::uint8_t>(width >> 8);
            file[i + 8] = static_cast<std::uint8_t>(width);
            return file;
        }
    }
    ADD_FAILURE() << "no frame header";
    return file;
}

TEST(JpegRead, UniformPicturesThatCompressWellAreAccepted) {
    // The densest codings there are: one grey block in two bits, and progressive scans.
    const struct {
        const char* what;
        int components;
        J_COLOR_SPACE input;
        bool progressive;
    } rows[] = {{"grey", 1, JCS_GRAYSCALE, false},
                {"colour", 3, JCS_RGB, false},
                {"progressive colour", 3, JCS_RGB, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        JpegFixture flat;
        flat.width = 1024;
        flat.height = 768;
        flat.components = row.components;
        flat.input = row.input;
        flat.progressive = row.progressive;
        flat.optimizeCoding = true;
        flat.samples.assign(static_cast<std::size_t>(1024 * 768 * row.components), 90);
        const Bytes file = EncodeJpeg(flat);
        EXPECT_GT(1024 * 768 / file.size(), 150u) << "not compressed as densely as meant";
        vcl::TBitmap bitmap;
        EXPECT_NO_THROW(Decode(file, bitmap));
    }
}

TEST(JpegRead, DamagedAndOversizedFilesAreRefused) {
    const Bytes whole = SampleJpeg();
    Bytes junk = Cut(whole, 3);
    junk.insert(junk.end(), 40, 0x11);
    ExpectRefused(junk, "");
    ExpectRefused(WithFrameSize(whole, 0, kHeight), "");
    // The limit is checked from the header: the lying file holds far too little data, yet the
    // refusal names the limit.
    ExpectRefused(WithFrameSize(whole, 60000, 60000), "60000x60000 pixels, more than the limit");
    // Within the limit but beyond what the file's bytes can code, sequential or progressive:
    // refused before the picture's memory is taken.
    ExpectRefused(WithFrameSize(whole, 16000, 16000), "16000x16000 pixels but only");
    ExpectRefused(WithFrameSize(SampleJpeg(true), 16000, 16000), "16000x16000 pixels but only");
    // The limit of a true header: the readers' table.
}

// A grey progressive file of `scans` scans: the DC, each AC coefficient's first bit, then the
// refinement of as many coefficients as the count asks for. A valid (if absurd) progression.
Bytes ManyScanJpeg(int scans) {
    JpegFixture fixture;
    fixture.width = 64;
    fixture.height = 64;
    fixture.components = 1;
    fixture.input = JCS_GRAYSCALE;
    for (int i = 0; i < 64 * 64; ++i) fixture.samples.push_back(static_cast<std::uint8_t>(i * 7));
    fixture.scans.push_back({1, {0}, 0, 0, 0, 0});
    for (int k = 1; k <= 63 && static_cast<int>(fixture.scans.size()) < scans; ++k) {
        fixture.scans.push_back({1, {0}, k, k, 0, 1});
    }
    for (int k = 1; k <= 63 && static_cast<int>(fixture.scans.size()) < scans; ++k) {
        fixture.scans.push_back({1, {0}, k, k, 1, 0});
    }
    return EncodeJpeg(fixture);
}

TEST(JpegRead, ScansBeyondTheCapAreRefused) {
    // Each scan is a pass over every block, however few bytes it holds: the scans bound the work.
    const Bytes atTheCap = ManyScanJpeg(100);
    const Bytes overTheCap = ManyScanJpeg(101);
    EXPECT_LT(overTheCap.size(), 8000u) << "a few kilobytes";
    vcl::TBitmap bitmap;
    EXPECT_NO_THROW(Decode(atTheCap, bitmap));
    EXPECT_EQ(bitmap.Width(), 64);
    ExpectRefused(overTheCap, "more than 100 scans");
}

// The scans are counted ahead, before the first costs a pass over the picture: a file over the
// cap is refused for its scans even when its first scan's data is damaged, and the count is
// not fooled by 0xFF bytes in the data or by segments between the scans.
TEST(JpegRead, ScansAreCountedBeforeTheFirstIsDecoded) {
    const auto firstScanData = [](const Bytes& file) {
        for (std::size_t i = 0; i + 3 < file.size(); ++i) {
            if (file[i] == 0xFF && file[i + 1] == 0xDA) {
                return i + 2 + ((std::size_t{file[i + 2]} << 8) | file[i + 3]);
            }
        }
        return file.size();
    };
    Bytes damaged = ManyScanJpeg(101);
    const std::size_t data = firstScanData(damaged);
    ASSERT_LT(data + 8, damaged.size());
    for (std::size_t i = 0; i < 8; ++i) damaged[data + i] = 0xFE;
    ExpectRefused(damaged, "more than 100 scans");

    // A comment holding start-of-scan bytes between two scans counts as no scan.
    Bytes commented = ManyScanJpeg(100);
    const std::size_t second = [&] {
        std::size_t seen = 0;
        for (std::size_t i = 0; i + 1 < commented.size(); ++i) {
            if (commented[i] == 0xFF && commented[i + 1] == 0xDA && ++seen == 2) return i;
        }
        return commented.size();
    }();
    ASSERT_LT(second, commented.size());
    Bytes comment = {0xFF, 0xFE, 0x00, 0x0A};
    for (int i = 0; i < 3; ++i) comment.insert(comment.end(), {0xFF, 0xDA});
    commented.insert(commented.begin() + static_cast<std::ptrdiff_t>(second), comment.begin(),
                     comment.end());
    vcl::TBitmap bitmap;
    EXPECT_NO_THROW(Decode(commented, bitmap));
    EXPECT_EQ(bitmap.Width(), 64);
}

}  // namespace

namespace codectest {

// Progressive files are cut in their later scans too, which libjpeg reads only at the end.
std::vector<ReaderCase> JpegReaderCases() {
    std::vector<ReaderCase> rows;
    for (const bool progressive : {false, true}) {
        ReaderCase row;
        row.name = progressive ? "JPEG progressive" : "JPEG baseline";
        row.make = [progressive] { return SampleJpeg(progressive); };
        row.width = kWidth;
        row.height = kHeight;
        row.decoder = vcl::DecodeJpeg;
        row.cutReason = "ends before the picture is complete";
        rows.push_back(row);
    }
    return rows;
}

}  // namespace codectest
