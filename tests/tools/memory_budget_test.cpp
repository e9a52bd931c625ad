// The batch's memory budget through the tool: a file too large for it alone is refused with what
// it needs, files wait their turn instead of failing, and more threads do not mean more memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "codec_fixtures.h"
#include "fault_fixtures.h"
#include "gif_fixtures.h"
#include "heif_fixtures.h"
#include "image_fixtures.h"
#include "thread_sanitizer.h"
#include "tiff_fixtures.h"
#include "tool_process.h"
#include "tool_runner.h"
#include "webp_fixtures.h"

// x265, the HEVC encoder that makes the HEIF fixture, leaks one block per encoder it opens.
extern "C" const char* __lsan_default_suppressions();   // NOLINT(readability-identifier-naming)
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(readability-identifier-naming)
    return "leak:libx265.so\n";
}

namespace hgm_test {
namespace {

namespace fs = std::filesystem;

TEST(MemoryBudgetOption, AFileThatAloneExceedsTheBudgetIsRefusedAndTheOthersGoOn) {
    fixtures::TempFolder dir;
    WritePngFixture(dir / "small.png", PngKind::Rgb8);   // 6x4: the 4 MiB of scratch, nearly
    WriteSizedPng(dir / "wide.png", 1024, 1024, false);  // 3 MiB of pixels beside it
    WriteBmpFixture(dir / "palette.bmp", vcl::pf8bit, 16);
    // Analysed in bands, a picture needs its rows' width rather than its size: 1.2 MB rows.
    WriteSizedPng(dir / "long.png", 200000, 2, false);
    struct Row {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const Row rows[] = {
        {{"colors", "--max-memory", "6M", "small.png", "long.png", "palette.bmp"},
         1,
         "2\tsmall.png\n2\tpalette.bmp\n",
         "hgm: long.png: needs 9 MiB, more than the memory budget of 6 MiB\n"},
        {{"colors", "--max-memory", "7M", "small.png", "wide.png"},
         0,
         "2\tsmall.png\n1\twide.png\n",
         ""},
        {{"colors", "--max-memory", "1K", "small.png"},
         1,
         "",
         "hgm: small.png: needs 5 MiB, more than the memory budget of 0 MiB\n"},
        {{"histogram", "--max-memory", "6M", "long.png", "-o", "out"},
         1,
         "",
         "hgm: long.png: needs 9 MiB, more than the memory budget of 6 MiB\n"},
        {{"info", "--max-memory", "6M", "long.png", "-o", "out"},
         1,
         "",
         "hgm: long.png: needs 9 MiB, more than the memory budget of 6 MiB\n"},
        // The report analyses in bands as colors does (2 MiB of them here, not the 3 MiB
        // picture), but its top colours of a picture over 65536 pixels count in a 64 MiB table.
        {{"report", "--max-memory", "6M", "wide.png", "-o", "out"},
         1,
         "out/index.html\n",
         "hgm: wide.png: needs 70 MiB, more than the memory budget of 6 MiB\n"},
        {{"report", "--max-memory", "6M", "long.png", "-o", "out"},
         1,
         "out/index.html\n",
         "hgm: long.png: needs 73 MiB, more than the memory budget of 6 MiB\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0] + " " + row.args[2]);
        const ToolOutcome run = RunToolWith(Options(dir.Path(), row.args));
        EXPECT_EQ(run.shellStatus, row.status);
        EXPECT_EQ(run.out, row.out);
        EXPECT_EQ(run.err, row.err);
    }
}

TEST(MemoryBudgetOption, FilesWaitForTheBudgetInsteadOfFailing) {
    fixtures::TempFolder dir;
    std::vector<std::string> files;
    std::string expected;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        WriteSizedPng(dir / name, 250 + 10 * i, 200, true, static_cast<std::uint32_t>(i + 1));
        files.push_back(name);
    }
    // Each needs a little over 4 MiB: a budget of 6 MiB lets one run at a time. (At most 64000
    // pixels, so that the report's top colours need no table of every colour.)
    for (const std::string command : {"colors", "report"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args{command, "-j", "8", "--max-memory", "6M"};
        args.insert(args.end(), files.begin(), files.end());
        if (command == "report") args.insert(args.end(), {"-o", "out"});
        const ToolOutcome run = RunToolWith(Options(dir.Path(), args), std::chrono::seconds(120));
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.shellStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
        if (command == "colors") {
            std::vector<std::string> args1{command, "-j", "1"};
            args1.insert(args1.end(), files.begin(), files.end());
            EXPECT_EQ(run.out, RunToolWith(Options(dir.Path(), args1)).out);
        }
    }
}

// Peak memory of the child (getrusage): eight pictures on eight threads within a budget that
// holds one of them at a time stay near the peak of one thread. The pictures are analysed in
// bands, so what a file holds at its peak is the top colours' counters: 16 MiB of them, each
// written where the picture's colours fall, and these pictures' 90000 colours lie 186 apart,
// so that every page of them is written. Without the budget the eight would be held at once.
TEST(MemoryBudgetOption, MoreThreadsDoNotMultiplyMemoryPastTheBudget) {
    if (fixtures::kUnderThreadSanitizer) {
        GTEST_SKIP() << "ThreadSanitizer's memory for each thread is not the tool's";
    }
    fixtures::TempFolder dir;
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "spread" + std::to_string(i) + ".bmp";
        WriteRgbBmp(dir / name, 300, 300, [i](int x, int y) {
            return static_cast<std::uint32_t>((y * 300 + x) * 186 + i) & 0xFFFFFFu;
        });
        files.push_back(name);
    }
    // Each file reserves the counters' 64 MiB beside its scratch: 100 MiB holds one.
    auto peak = [&](const char* jobs) {
        std::vector<std::string> args{"colors", "--top", "3", "-j", jobs, "--max-memory", "100M"};
        args.insert(args.end(), files.begin(), files.end());
        ToolOptions options = Options(dir.Path(), args);
        // Freed memory goes straight back, so the peak follows what is held: no quarantine
        // under ASan, and no large block kept in one of glibc's per-thread arenas without it.
        options.environment = {"ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=0",
                               "MALLOC_MMAP_THRESHOLD_=131072"};
        const ToolOutcome run = RunToolWith(options, std::chrono::seconds(120));
        EXPECT_EQ(run.shellStatus, 0) << run.err;
        return run.maxRssKiB;
    };
    const long one = peak("1");
    const long eight = peak("8");
    EXPECT_LT(eight, one + one * 3 / 10) << "-j 1: " << one << " KiB, -j 8: " << eight << " KiB";
}

// Pictures whose decoder holds the whole frame (or its coefficients, planes, strips or pixels)
// before the first row reserve that from their header: over the budget alone, such a file is
// refused before it is decoded, where its streaming form of the same size fits.
TEST(MemoryBudgetOption, WholeFrameDecodersReserveTheirTruePeak) {
    constexpr int kWidth = 2400;
    constexpr int kHeight = 2000;  // 14 MiB of 24-bit pixels
    const auto level = [](std::size_t i) {
        return static_cast<std::uint8_t>((i / 3 + i % 3 * 50) % 251);
    };
    const auto png = [&](bool interlaced) {
        auto fixture =
            codectest::MakePngFixture(kWidth, kHeight, PNG_COLOR_TYPE_RGB, 8, interlaced);
        fixture.samples.resize(std::size_t{kWidth} * kHeight * 3);
        for (std::size_t i = 0; i < fixture.samples.size(); ++i) fixture.samples[i] = level(i);
        return codectest::EncodePng(fixture);
    };
    const auto jpeg = [&](bool progressive) {
        codectest::JpegFixture fixture;
        fixture.width = kWidth;
        fixture.height = kHeight;
        fixture.progressive = progressive;
        fixture.quality = 50;
        fixture.samples.resize(std::size_t{kWidth} * kHeight * 3);
        for (std::size_t i = 0; i < fixture.samples.size(); ++i) fixture.samples[i] = level(i);
        return codectest::EncodeJpeg(fixture);
    };
    const auto tiff = [&](bool planar) {
        tifftest::TiffPage page;
        page.width = kWidth;
        page.height = kHeight;
        page.planar = planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG;
        page.rowsPerStrip = planar ? 0 : 16;  // planar: each plane one strip
        page.compression = COMPRESSION_ADOBE_DEFLATE;
        page.samples.resize(std::size_t{kWidth} * kHeight * 3);
        for (std::size_t i = 0; i < page.samples.size(); ++i) page.samples[i] = level(i);
        return tifftest::WriteTiff(page);
    };
    const auto heif = [&] {
        codectest::HeifFixture fixture;
        fixture.lossless = false;
        fixture.quality = 20;
        codectest::HeifPicture picture;
        picture.width = kWidth;
        picture.height = kHeight;
        picture.samples.resize(std::size_t{kWidth} * kHeight * 3);
        for (std::size_t i = 0; i < picture.samples.size(); ++i) picture.samples[i] = level(i);
        fixture.pictures.push_back(std::move(picture));
        return codectest::EncodeHeif(fixture);
    };
    const auto webp = [&] {
        codectest::WebPStill still;
        still.width = kWidth;
        still.height = kHeight;
        still.lossless = true;
        still.samples.resize(std::size_t{kWidth} * kHeight * 3);
        for (std::size_t i = 0; i < still.samples.size(); ++i) still.samples[i] = level(i);
        return codectest::EncodeWebP(still);
    };
    // 8-bit indices take a third of the bytes: a larger screen.
    const auto gif = [&](bool interlaced) {
        codectest::GifFixture fixture;
        fixture.width = 2 * kWidth;
        fixture.height = 3 * kHeight / 2;
        fixture.palette = codectest::GifRamp(256);
        codectest::GifFrame frame;
        frame.width = fixture.width;
        frame.height = fixture.height;
        frame.interlaced = interlaced;
        frame.indices.resize(std::size_t{2 * kWidth} * std::size_t{3 * kHeight / 2});
        for (std::size_t i = 0; i < frame.indices.size(); ++i) frame.indices[i] = level(i);
        fixture.frames.push_back(std::move(frame));
        return codectest::EncodeGif(fixture);
    };
    struct Row {
        const char* whole;      // held whole by its decoder
        const char* streaming;  // the same picture in bands
    };
    const Row rows[] = {{"interlaced.png", "plain.png"}, {"progressive.jpg", "baseline.jpg"},
                        {"planar.tif", "strips.tif"},    {"picture.heic", "plain.png"},
                        {"lossless.webp", "plain.png"},  {"interlaced.gif", "plain.gif"}};
    fixtures::TempFolder dir;
    const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
    };
    write("interlaced.png", png(true));
    write("plain.png", png(false));
    write("progressive.jpg", jpeg(true));
    write("baseline.jpg", jpeg(false));
    write("planar.tif", tiff(true));
    write("strips.tif", tiff(false));
    write("picture.heic", heif());
    write("lossless.webp", webp());
    write("interlaced.gif", gif(true));
    write("plain.gif", gif(false));
    const auto colors = [&](const std::string& file, const char* budget) {
        ToolOptions options = Options(dir.Path(), {"colors", "--max-memory", budget, file});
        options.environment = {"ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=0"};
        return RunToolWith(options, std::chrono::seconds(60));
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.whole);
        const ToolOutcome streamed = colors(row.streaming, "12M");
        EXPECT_EQ(streamed.shellStatus, 0) << streamed.err;
        const ToolOutcome refused = colors(row.whole, "12M");
        EXPECT_EQ(refused.shellStatus, 1);
        EXPECT_TRUE(refused.err.starts_with("hgm: " + std::string(row.whole) + ": needs "))
            << refused.err;
        EXPECT_TRUE(refused.err.ends_with(" MiB, more than the memory budget of 12 MiB\n"))
            << refused.err;
        // Refused from its header: the child never held the frame.
        EXPECT_LT(refused.maxRssKiB, streamed.maxRssKiB + 8 * 1024)
            << "refused: " << refused.maxRssKiB << " KiB, streamed: " << streamed.maxRssKiB;
        const ToolOutcome fits = colors(row.whole, "96M");
        EXPECT_EQ(fits.shellStatus, 0) << fits.err;
    }
}

}  // namespace
}  // namespace hgm_test
