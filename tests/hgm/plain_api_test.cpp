// The plain analysis API from the outside: small pictures of every pixel layout it takes, as
// pixel views, as files and as bytes, against counts made here by a plain walk over the pixels;
// and the failures an application must be able to tell apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_name.h"
#include "hgm/picture_analysis.h"
#include "temp_folder.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/picture_file.h"
#include "vcl/pixel_format.h"

namespace {

using Rgb = std::array<int, 3>;

// One test picture given as a function of position, so the same picture can be laid out as packed
// bytes, as planes or as a bitmap. `colour` must return levels from 0 to 255: Count uses them as
// indices without a check.
struct PictureCase {
    std::string name;
    int width;
    int height;
    int channels;  // 1, 3 or 4
    int padding;   // bytes after each row
    std::function<Rgb(int x, int y)> colour;

    friend std::ostream& operator<<(std::ostream& out, const PictureCase& c) {
        return out << c.name;
    }
};

// The view's bytes: grey takes the colour's red, RGBA gets an alpha that must not count.
std::vector<std::uint8_t> Bytes(const PictureCase& c) {
    // The padding belongs to the stride: "rgb rows padded" has 5 * 3 + 7 = 22 bytes a row, 88 for
    // its 4 rows.
    const int stride = c.width * c.channels + c.padding;
    // Padding keeps this fill. No padded case has a level of 0xEE in its colours, so a reader that
    // strays into the padding adds counts at level 238, where none are expected.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride * c.height), 0xEE);
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const Rgb rgb = c.colour(x, y);
            std::uint8_t* p = bytes.data() + y * stride + x * c.channels;
            for (int k = 0; k < std::min(c.channels, 3); ++k) {
                p[k] = static_cast<std::uint8_t>(rgb[static_cast<std::size_t>(k)]);
            }
            // Alpha differs between pixels and is 0 at the top left, so counting it as colour, or
            // leaving out transparent pixels, would change the result.
            if (c.channels == 4) p[3] = static_cast<std::uint8_t>(x * 37 + y);
        }
    }
    return bytes;
}

// What the analyses must see at (x, y): grey widened to R = G = B.
Rgb Seen(const PictureCase& c, int x, int y) {
    const Rgb rgb = c.colour(x, y);
    return c.channels == 1 ? Rgb{rgb[0], rgb[0], rgb[0]} : rgb;
}

struct Expected {
    std::array<hgm::LevelCounts, 4> counts{};
    std::int32_t distinct = 0;
    std::vector<hgm::ColorCount> colours;  // all, best first
};

Expected Count(const PictureCase& c) {
    Expected e;
    std::map<std::uint32_t, std::uint64_t> tally;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const auto [r, g, b] = Seen(c, x, y);
            ++e.counts[0][static_cast<std::size_t>(r)];
            ++e.counts[1][static_cast<std::size_t>(g)];
            ++e.counts[2][static_cast<std::size_t>(b)];
            ++e.counts[3][static_cast<std::size_t>((r + g + b) / 3)];
            ++tally[static_cast<std::uint32_t>((r << 16) | (g << 8) | b)];
        }
    }
    e.distinct = static_cast<std::int32_t>(tally.size());
    for (const auto& [rgb, count] : tally) e.colours.push_back({rgb, count});
    // The map gives each colour one entry, so no two entries compare equal and the order is fully
    // fixed even though std::sort is not stable.
    std::sort(e.colours.begin(), e.colours.end(), [](const auto& a, const auto& b) {
        return a.count != b.count ? a.count > b.count : a.color < b.color;
    });
    return e;
}

// The view only points into `bytes`; the vector must outlive it and must not be resized while it
// is in use.
hgm::PixelView ViewOf(const PictureCase& c, const std::vector<std::uint8_t>& bytes) {
    hgm::PixelView view;
    view.data = bytes.data();
    view.width = c.width;
    view.height = c.height;
    view.stride = c.width * c.channels + c.padding;
    view.channels = c.channels;
    return view;
}

// ExpectAnalysis compares the first four colours, so this 4 and the one there must change
// together.
hgm::AnalysisOptions TopFour() {
    hgm::AnalysisOptions options;
    options.topColors = 4;
    return options;
}

void ExpectAnalysis(const hgm::PictureAnalysis& a, const PictureCase& c) {
    const Expected e = Count(c);
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, c.height);
    EXPECT_EQ(a.pixels, static_cast<std::uint64_t>(c.width * c.height));
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(a.counts[k], e.counts[k]) << hgm::kChannelNames[k];
        // The mean is rebuilt from the level counts: reds 0, 1 and 2, one pixel each, give (0 + 1
        // + 2) / 3 = 1.
        double sum = 0;
        for (std::size_t level = 0; level < 256; ++level) {
            sum += static_cast<double>(level * e.counts[k][level]);
        }
        EXPECT_DOUBLE_EQ(a.stats[k].mean, sum / (c.width * c.height)) << hgm::kChannelNames[k];
        EXPECT_EQ(a.stats[k].pixels, c.width * c.height);
    }
    EXPECT_EQ(a.distinct, e.distinct);
    // A picture with fewer than four colours must give a shorter list, not one filled up: "one
    // colour tall" expects a single entry with count 300.
    const std::size_t n = std::min<std::size_t>(4, e.colours.size());
    EXPECT_EQ(a.top, std::vector<hgm::ColorCount>(e.colours.begin(),
                                                  e.colours.begin() + static_cast<long>(n)));
}

class PlainApi : public testing::TestWithParam<PictureCase> {};

TEST_P(PlainApi, PixelViewCountsEveryPixelOnce) {
    const PictureCase& c = GetParam();
    const std::vector<std::uint8_t> bytes = Bytes(c);
    ExpectAnalysis(hgm::AnalyzePixels(ViewOf(c, bytes), TopFour()), c);
}

// The same picture saved as PNG and as BMP and read back from the file and from its bytes.
// The same pixels as planes (one per channel), rows bottom first and each row right to left: a
// view by negative and plane-sized strides must count what the packed view counts.
TEST_P(PlainApi, StridedViewCountsWhatThePackedViewCounts) {
    const PictureCase& c = GetParam();
    const std::vector<std::uint8_t> packed = Bytes(c);
    const std::ptrdiff_t plane = std::ptrdiff_t{c.width} * c.height;
    std::vector<std::uint8_t> planes(static_cast<std::size_t>(plane * c.channels));
    const int stride = c.width * c.channels + c.padding;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            for (int k = 0; k < c.channels; ++k) {
                // Pixel (0, 0) lands at the end of its plane. For the 5 by 4 picture a plane has
                // 20 samples, and green (k = 1) of that pixel goes to 20 + 3 * 5 + 4 = 39.
                const std::ptrdiff_t at =
                    k * plane + std::ptrdiff_t{c.height - 1 - y} * c.width + (c.width - 1 - x);
                planes[static_cast<std::size_t>(at)] =
                    packed[static_cast<std::size_t>(y * stride + x * c.channels + k)];
            }
        }
    }
    hgm::StridedPixelView view;
    // The view starts at pixel (0, 0), the last byte of the first plane, and walks back from
    // there: in the 5 by 4 picture pixel (4, 3) is at 19 - 3 * 5 - 4 = 0.
    view.data = planes.data() + (plane - 1);
    view.width = c.width;
    view.height = c.height;
    view.channels = c.channels;
    view.rowStride = -c.width;
    view.pixelStride = -1;
    view.sampleStride = plane;
    ExpectAnalysis(hgm::AnalyzePixels(view, TopFour()), c);
}

TEST_P(PlainApi, FileAndBytesGiveThePixelsCounts) {
    const PictureCase& c = GetParam();
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf24bit);
    bitmap.SetSize(c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
        std::uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < c.width; ++x) {
            const Rgb rgb = Seen(c, x, y);
            for (std::size_t k = 0; k < 3; ++k) {
                // Rows hold blue, green, red, so byte 0 takes rgb[2].
                row[x * 3 + static_cast<int>(k)] = static_cast<std::uint8_t>(rgb[2 - k]);
            }
        }
    }
    const fixtures::TempFolder folder("hgm-plain-api");
    for (const auto format : {vcl::TPictureFormat::Png, vcl::TPictureFormat::Bmp}) {
        SCOPED_TRACE(vcl::PictureFormatName(format));
        // The name has no extension and is the same for both formats, so the format reported below
        // can only come from the file's content.
        const std::string path = (folder / "picture").string();
        vcl::SavePictureToFile(bitmap, path, format);
        const hgm::PictureAnalysis fromFile = hgm::AnalyzeFile(path, TopFour());
        ExpectAnalysis(fromFile, c);
        EXPECT_EQ(fromFile.facts.Format, format);
        EXPECT_EQ(fromFile.facts.FileBytes, std::filesystem::file_size(path));

        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        const hgm::PictureAnalysis fromBytes = hgm::AnalyzeBytes(file, "in memory", TopFour());
        ExpectAnalysis(fromBytes, c);
        EXPECT_EQ(fromBytes.facts.FileBytes, file.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PlainApi,
    testing::Values(PictureCase{"one pixel", 1, 1, 3, 0,
                                [](int, int) {
                                    return Rgb{1, 2, 3};
                                }},
                    PictureCase{"rgb gradient", 7, 5, 3, 0,
                                [](int x, int y) {
                                    return Rgb{x * 40, y * 60, 255 - x * y};
                                }},
                    PictureCase{"rgb rows padded", 5, 4, 3, 7,
                                [](int x, int y) {
                                    // Rows 0 and 3 have the same colours, so five of the 15
                                    // colours count twice; the one with red 200 must drop out of
                                    // the top four.
                                    return Rgb{(x + y) % 3 * 100, 9, x};
                                }},
                    PictureCase{"rgba alpha ignored", 6, 3, 4, 0,
                                [](int x, int) {
                                    // Black and red fill 9 pixels each while the 18 alpha bytes
                                    // all differ: taking alpha into the colour would give 18
                                    // colours instead of 2.
                                    return Rgb{x % 2 * 255, 0, 0};
                                }},
                    PictureCase{"rgba rows padded", 3, 3, 4, 5,
                                [](int x, int y) {
                                    return Rgb{x, y, 7};
                                }},
                    PictureCase{"grey", 9, 2, 1, 0,
                                [](int x, int y) {
                                    return Rgb{x * 31 + y, 0, 0};
                                }},
                    PictureCase{"grey rows padded", 3, 4, 1, 1,
                                [](int x, int) {
                                    return Rgb{x, 0, 0};
                                }},
                    PictureCase{"one colour tall", 1, 300, 3, 0,
                                [](int, int) {
                                    return Rgb{255, 255, 255};
                                }},
                    PictureCase{"ties broken by lower colour", 4, 2, 3, 0,
                                [](int x, int y) {
                                    // x + 4 * y is the pixel's index, and modulo 4 it comes back
                                    // to x, so each of four colours counts twice. The expected
                                    // order is 0x000000, 0x320001, 0x640002, 0x960003.
                                    return Rgb{(x + 4 * y) % 4 * 50, 0, (x + 4 * y) % 4};
                                }},
                    PictureCase{"bright rounds down", 3, 1, 3, 0,
                                [](int x, int) {
                                    // The sums 1, 2 and 3 give brightness 0, 0 and 1; rounding to
                                    // the nearest would make the middle one 1.
                                    return Rgb{x, 1, 0};
                                }}),
    [](const auto& row) { return fixtures::CaseName(row.param.name); });

TEST(PlainApiOptions, EachAnalysisOnlyWhenAsked) {
    const std::vector<std::uint8_t> bytes = {10, 20, 30, 10, 20, 30, 40, 50, 60};
    const hgm::PixelView view{bytes.data(), 3, 1, 9, 3};
    hgm::AnalysisOptions options;
    options.counts = false;
    const hgm::PictureAnalysis none = hgm::AnalyzePixels(view, options);
    EXPECT_EQ(none.counts[0], hgm::LevelCounts{});
    EXPECT_FALSE(none.distinct.has_value());
    options.distinct = true;
    const hgm::PictureAnalysis distinct = hgm::AnalyzePixels(view, options);
    EXPECT_EQ(distinct.distinct, 2);
    EXPECT_TRUE(distinct.top.empty());
    // Switched off again so that only topColors can bring the distinct count about.
    options.distinct = false;
    options.topColors = 1;  // implies the distinct count
    const hgm::PictureAnalysis top = hgm::AnalyzePixels(view, options);
    EXPECT_EQ(top.distinct, 2);
    EXPECT_EQ(top.top, (std::vector<hgm::ColorCount>{{0x0A141E, 2}}));
}

// Dominant colours and further channels come from the same pass as the counts, from a file as
// from pixels.
TEST(PlainApiOptions, DominantColoursAndChannelsFromTheSamePass) {
    // R, G, B: red, red, green, grey.
    const std::vector<std::uint8_t> bytes = {255, 0, 0, 255, 0, 0, 0, 255, 0, 128, 128, 128};
    const hgm::PixelView view{bytes.data(), 2, 2, 6, 3};
    hgm::AnalysisOptions options;
    options.dominantColors = 3;
    options.channels = {hgm::ColorChannel::Hue, hgm::ColorChannel::Luma601};
    const hgm::PictureAnalysis a = hgm::AnalyzePixels(view, options);
    // Each entry is a colour, its pixels and their share of all four: 2 / 4 = 0.5. Green and grey
    // tie at one pixel, and the lower colour value comes first.
    EXPECT_EQ(a.dominant, (std::vector<hgm::DominantColor>{
                              {0xFF0000, 2, 0.5}, {0x00FF00, 1, 0.25}, {0x808080, 1, 0.25}}));
    ASSERT_EQ(a.channels.size(), 2U);
    EXPECT_EQ(a.channels[0].channel, hgm::ColorChannel::Hue);
    // One count per degree of hue: pure red falls at 0 and pure green at 120.
    ASSERT_EQ(a.channels[0].counts.size(), 360U);
    EXPECT_EQ(a.channels[0].counts[0], 2U);
    EXPECT_EQ(a.channels[0].counts[120], 1U);
    // Grey has no hue, so it is counted apart and the hue statistics cover 3 of the 4 pixels.
    EXPECT_EQ(a.achromatic, 1U);
    EXPECT_EQ(a.channels[0].stats.pixels, 3);
    // The Rec. 601 weights 0.299 and 0.587 for red and green give 76.245 and 149.685; 150 for
    // green shows that luma is rounded to the nearest, not cut off.
    EXPECT_EQ(a.channels[1].counts[76], 2U);
    EXPECT_EQ(a.channels[1].counts[150], 1U);
    EXPECT_EQ(a.channels[1].counts[128], 1U);
    options.dominantColors = 257;
    EXPECT_THROW(hgm::AnalyzePixels(view, options), std::invalid_argument);
}

// A file's failures are EInvalidGraphic naming the file, with a reason that says which fault.
struct FileFailure {
    std::string name;
    std::function<void(const std::string& folder)> call;
    std::string file;    // named in the failure: below the folder, "" the folder itself, or
                         // "in memory"
    std::string reason;  // the reason starts so

    friend std::ostream& operator<<(std::ostream& out, const FileFailure& f) {
        return out << f.name;
    }
};

class PlainApiFailure : public testing::TestWithParam<FileFailure> {};

TEST_P(PlainApiFailure, NamesTheFileAndTheReason) {
    const FileFailure& f = GetParam();
    const fixtures::TempFolder folder("hgm-plain-api");
    vcl::TBitmap big;
    big.SetPixelFormat(vcl::pf24bit);
    // 40 * 40 = 1600 pixels, one more than the limit set by the case that opens this picture.
    big.SetSize(40, 40);
    vcl::SavePictureToFile(big, (folder / "big.png").string(), vcl::TPictureFormat::Png);
    // The first bytes are PNG's signature and no pixel data follows, so the file looks like a PNG
    // but has no picture to decode.
    folder.Write("cut.png", "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR");
    try {
        f.call(folder.Path().string());
        FAIL() << "no failure";
    } catch (const vcl::EInvalidGraphic& e) {
        const std::string file = f.file == "in memory" ? f.file
                                 : f.file.empty()      ? folder.Path().string()
                                                       : (folder / f.file).string();
        EXPECT_EQ(e.FileName(), file);
        // Only as many characters as the case gives are compared; an empty reason therefore
        // accepts every text.
        EXPECT_EQ(e.Reason().substr(0, f.reason.size()), f.reason) << e.Reason();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, PlainApiFailure,
    testing::Values(
        FileFailure{"missing file",
                    [](const std::string& d) { hgm::AnalyzeFile(d + "/missing.png"); },
                    "missing.png", "cannot open"},
        FileFailure{"a folder", [](const std::string& d) { hgm::AnalyzeFile(d); }, "",
                    "cannot open"},
        FileFailure{"cut short", [](const std::string& d) { hgm::AnalyzeFile(d + "/cut.png"); },
                    "cut.png", ""},
        FileFailure{"more pixels than the limit",
                    [](const std::string& d) {
                        hgm::AnalysisOptions options;
                        options.limits.MaxPixels = 1599;
                        hgm::AnalyzeFile(d + "/big.png", options);
                    },
                    "big.png", ""},
        FileFailure{"bytes that are no picture",
                    [](const std::string&) {
                        const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
                        hgm::AnalyzeBytes(text, "in memory");
                    },
                    "in memory", "not a picture file"}),
    [](const auto& row) { return fixtures::CaseName(row.param.name); });

struct ViewFailure {
    std::string name;
    hgm::PixelView view;

    friend std::ostream& operator<<(std::ostream& out, const ViewFailure& f) {
        return out << f.name;
    }
};

// The views in the parameters keep a pointer to this array long after the table is built, so it
// needs static storage. 64 bytes is more than any of them spans.
const std::uint8_t kSomeBytes[64] = {};

class PlainApiViewFailure : public testing::TestWithParam<ViewFailure> {};

// std::invalid_argument marks a wrong call, as against EInvalidGraphic for a bad file, so a caller
// can handle the two apart.
TEST_P(PlainApiViewFailure, IsAnInvalidArgument) {
    EXPECT_THROW(hgm::AnalyzePixels(GetParam().view), std::invalid_argument);
}

// A one-row view's stride is never used, so no stride is wrong for it; and every row of a view
// whose rows are 0 bytes apart is the first.
TEST(PlainApiViews, OneRowAndBroadcastRowsAreReadWhateverTheirStride) {
    const std::uint8_t row[9] = {10, 20, 30, 10, 20, 30, 40, 50, 60};
    // A stride of 3 is less than the row's 9 bytes; with a second row the rows would overlap and
    // the view would be refused.
    const hgm::PictureAnalysis one = hgm::AnalyzePixels(hgm::PixelView{row, 3, 1, 3, 3});
    EXPECT_EQ(one.counts[0][10], 2u);
    EXPECT_EQ(one.counts[0][40], 1u);
    // The braces give data, width, height, channels, then row, pixel and sample stride. The same
    // nine bytes are read 1000 times: green 20 occurs twice a row, so 2000 times, and brightness
    // (10 + 20 + 30) / 3 = 20 just as often.
    const hgm::PictureAnalysis repeated =
        hgm::AnalyzePixels(hgm::StridedPixelView{row, 3, 1000, 3, 0, 3, 1});
    EXPECT_EQ(repeated.pixels, 3000u);
    EXPECT_EQ(repeated.counts[1][20], 2000u);
    EXPECT_EQ(repeated.counts[2][60], 1000u);
    EXPECT_EQ(repeated.counts[3][20], 2000u);
}

// Colours are counted past 2^32 pixels (a broadcast view costs nothing to hold); a view too large
// for the counts is refused before a pixel is read. The first band stops the analysis, so the
// test does not count four billion pixels.
TEST(PlainApiViews, ColoursAreCountedPastTwoToThe32Pixels) {
    struct FirstBand {};
    const std::uint8_t pixel[3] = {1, 2, 3};
    hgm::AnalysisOptions options;
    options.topColors = 1;
    options.onBand = [](const hgm::BgrBand&) { throw FirstBand{}; };
    // 65536 * 65537 is 65536 more than 2^32. Row and pixel strides of 0 make every pixel the same
    // three bytes.
    const hgm::StridedPixelView large{pixel, 65536, 65537, 3, 0, 0, 1};
    EXPECT_THROW(hgm::AnalyzePixels(large, options), FirstBand);
    // About 2^41 pixels. The options still hold the throwing callback, so if a band were delivered
    // before the size check, FirstBand would come out and the test would fail.
    const hgm::StridedPixelView tooLarge{pixel, INT_MAX, 1024, 3, 0, 0, 1};
    EXPECT_THROW(hgm::AnalyzePixels(tooLarge, options), vcl::EOutOfMemory);
}

// Each view breaks one rule and keeps the others: "two channels" has a fitting stride of 2 * 2 =
// 4, while "rows overlap" has 5 bytes for rows of 2 * 3 = 6.
INSTANTIATE_TEST_SUITE_P(Views, PlainApiViewFailure,
                         testing::Values(ViewFailure{"no data", {nullptr, 2, 2, 6, 3}},
                                         ViewFailure{"no width", {kSomeBytes, 0, 2, 6, 3}},
                                         ViewFailure{"negative height", {kSomeBytes, 2, -1, 6, 3}},
                                         ViewFailure{"two channels", {kSomeBytes, 2, 2, 4, 2}},
                                         ViewFailure{"rows overlap", {kSomeBytes, 2, 2, 5, 3}}),
                         [](const auto& row) { return fixtures::CaseName(row.param.name); });

}  // namespace
