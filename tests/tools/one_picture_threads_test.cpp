// One picture on the jobs' threads: with more jobs than images, a tiled TIFF and a JPEG file with
// restart markers are decoded and counted in parts on several threads, and every command's
// numbers are those of -j 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "tiff_fixtures.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

// Gives interleaved samples row by row, each masked to 0..255 so that it fits 8 bits. They depend
// on position alone, so every run gets the same picture. For x = 1, y = 0 the mixed term is 7919 %
// 31 = 14, and the three channels are 2 + 14 = 16, 17 and 18.
std::vector<std::uint16_t> Noisy(int width, int height, int channels) {
    std::vector<std::uint16_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                out.push_back(static_cast<std::uint16_t>(
                    (x * (c + 2) + y * 3 + ((x * 7919) ^ (y * 104729)) % 31) & 0xFF));
    return out;
}

// Neither picture divides evenly into its parts. The TIFF needs 5 x 17 = 85 tiles, as 301 is more
// than 4 x 64 and 517 more than 16 x 32, so the last column and row are only partly filled. Both
// sides of the JPEG leave 5 pixels over a multiple of 8.
void WritePictures(const fixtures::TempFolder& dir) {
    tifftest::TiffPage tiles;
    tiles.width = 301;
    tiles.height = 517;
    tiles.compression = COMPRESSION_ADOBE_DEFLATE;
    tiles.tileWidth = 64;
    tiles.tileLength = 32;
    tiles.samples = Noisy(301, 517, 3);
    const codectest::Bytes tiff = tifftest::WriteTiff(tiles);
    WriteFile(dir / "tiles.tif", std::string(tiff.begin(), tiff.end()));

    codectest::JpegFixture jpeg;
    jpeg.width = 333;
    jpeg.height = 1205;
    jpeg.quality = 90;
    jpeg.restartInterval = 9;
    const std::vector<std::uint16_t> samples = Noisy(333, 1205, 3);
    jpeg.samples.assign(samples.begin(), samples.end());
    const codectest::Bytes file = codectest::EncodeJpeg(jpeg);
    WriteFile(dir / "restarts.jpg", std::string(file.begin(), file.end()));
}

// The tool's children see this process's environment: small pictures split as big ones would.
class SplitEveryPicture {
  public:
    // The last argument replaces a value that is already set. The destructor removes the variable
    // rather than restoring what was there before.
    SplitEveryPicture() { setenv("HGM_SPLIT_PIXELS", "0", 1); }
    ~SplitEveryPicture() { unsetenv("HGM_SPLIT_PIXELS"); }
    // A copy would unset the variable when destroyed, while the first object still relied on it.
    SplitEveryPicture(const SplitEveryPicture&) = delete;
    SplitEveryPicture& operator=(const SplitEveryPicture&) = delete;
};

TEST(OnePictureThreads, EveryCommandCountsWhatOneThreadCounts) {
    fixtures::TempFolder dir;
    WritePictures(dir);
    // Must be alive before the tool runs; its destructor also clears the variable when an ASSERT
    // leaves the test early.
    const SplitEveryPicture split;
    const std::vector<std::vector<std::string>> commands = {
        {"colors", "--json"}, {"colors", "--top", "7", "--json"}, {"histogram", "--json"}};
    for (const char* file : {"tiles.tif", "restarts.jpg"}) {
        // Taken by value, since the file name is appended for this file only.
        for (std::vector<std::string> args : commands) {
            args.push_back(file);
            std::vector<std::string> one = args;
            // The option goes right after the command: colors -j 1 --json tiles.tif.
            one.insert(one.begin() + 1, {"-j", "1"});
            std::vector<std::string> many = args;
            many.insert(many.begin() + 1, {"-j", "8"});
            const RunResult a = RunTool(dir.Path(), one);
            const RunResult b = RunTool(dir.Path(), many);
            ASSERT_EQ(a.Status, 0) << a.Err;
            ASSERT_EQ(b.Status, 0) << b.Err;
            EXPECT_EQ(b.Out, a.Out) << file << " " << args.front();
            // Two empty outputs would also be equal, so this makes sure a record was printed.
            EXPECT_NE(a.Out.find("\"file\""), std::string::npos) << a.Out;
        }
    }
}

// A value with a suffix must be refused with status 2 and no output, not read as 32.
TEST(OnePictureThreads, ASplitSizeThatIsNoNumberIsAUsageError) {
    fixtures::TempFolder dir;
    WritePictures(dir);
    setenv("HGM_SPLIT_PIXELS", "32M", 1);
    const RunResult run = RunTool(dir.Path(), {"colors", "-j", "8", "tiles.tif"});
    // Cleared before the checks, so that later tests in this process do not inherit the bad value.
    unsetenv("HGM_SPLIT_PIXELS");
    EXPECT_EQ(run.Status, 2) << run.Err;
    EXPECT_NE(run.Err.find("HGM_SPLIT_PIXELS: '32M' is not a number of pixels"), std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Out, "");
}

}  // namespace
}  // namespace hgm_test
