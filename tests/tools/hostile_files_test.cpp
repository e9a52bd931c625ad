// Files of a few bytes that declare costly pictures, through the built tool: each costs no more
// than its decoded picture, the 24-bit working copy and a few MiB (report included, which
// shares the picture between its analyses; info, which streams its description, holds neither),
// or is refused from its header at once. The
// pictures are 4096x4096 here, so that the test is quick; bench/hostile_files.py makes the
// full-size ones for measuring.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "thread_sanitizer.h"
#include "tool_process.h"
#include "tool_runner.h"

namespace hgm_test {
namespace {

using fixtures::kUnderThreadSanitizer;

constexpr int kSide = 4096;
constexpr long kPixels = long{kSide} * kSide;
constexpr long kMiB = 1024;  // in KiB

void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v & 0xFF);
}
void Put32Le(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put32Be(std::string& out, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string Marker(int code, const std::string& payload) {
    std::string out = {'\xFF', static_cast<char>(code)};
    Put16(out, static_cast<unsigned>(payload.size() + 2));
    return out + payload;
}

// A grey arithmetic-coded JPEG whose frame is `frameCode` (0xC9 sequential, 0xCA progressive),
// its scans without data (an arithmetic decoder takes the rest as zeros).
std::string ArithmeticJpeg(int frameCode, int side, int extraScans) {
    std::string frame = {8};
    Put16(frame, static_cast<unsigned>(side));
    Put16(frame, static_cast<unsigned>(side));
    frame += std::string("\x01\x01\x11\x00", 4);
    std::string out = "\xFF\xD8" + Marker(0xDB, std::string(1, '\0') + std::string(64, '\x01')) +
                      Marker(frameCode, frame);
    const bool progressive = frameCode == 0xCA;
    out += Marker(
        0xDA,
        std::string(progressive ? "\x01\x01\x00\x00\x00\x00" : "\x01\x01\x00\x00\x3f\x00", 6));
    for (int i = 0; i < extraScans; ++i)
        out += Marker(0xDA, std::string("\x01\x01\x00\x01\x3f\x00", 6));
    return out + "\xFF\xD9";
}

// An 8-bit RLE BMP whose data is the end-of-bitmap code alone: every pixel the background.
std::string BlankRleBmp(int side) {
    const std::string palette(8, '\0');
    const std::string pixels("\x00\x01", 2);
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size());
    std::string out = "BM";
    Put32Le(out, offset + static_cast<std::uint32_t>(pixels.size()));
    Put32Le(out, 0);
    Put32Le(out, offset);
    Put32Le(out, 40);
    Put32Le(out, static_cast<std::uint32_t>(side));
    Put32Le(out, static_cast<std::uint32_t>(side));
    out += std::string("\x01\x00\x08\x00", 4);  // planes, bits
    Put32Le(out, 1);                            // RLE8
    Put32Le(out, static_cast<std::uint32_t>(pixels.size()));
    Put32Le(out, 2835);
    Put32Le(out, 2835);
    Put32Le(out, 2);
    Put32Le(out, 0);
    return out + palette + pixels;
}

std::string PngChunk(const char* type, const std::string& data) {
    std::string out;
    Put32Be(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    const auto crc =
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    out += body;
    Put32Be(out, static_cast<std::uint32_t>(crc));
    return out;
}

// One row of `width` RGBA pixels of 16-bit samples, all zero: a few KB for megabytes of row.
std::string WidePng(std::uint32_t width) {
    std::string header;
    Put32Be(header, width);
    Put32Be(header, 1);
    header += std::string("\x10\x06\x00\x00\x00", 5);
    const std::string raw(1 + std::size_t{width} * 8, '\0');
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 9);
    packed.resize(packedSize);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", packed) + PngChunk("IEND", "");
}

ToolOutcome RunMeasured(const std::filesystem::path& folder, std::vector<std::string> args) {
    ToolOptions options = Options(folder, std::move(args));
    // Freed memory goes straight back, so the peak follows what is held.
    options.environment = {"ASAN_OPTIONS=quarantine_size_mb=0:detect_leaks=0"};
    return RunToolWith(options, std::chrono::seconds(60));
}

TEST(HostileFiles, CostNoMoreThanTheirPictureOrAreRefusedAtOnce) {
    if (kUnderThreadSanitizer) GTEST_SKIP() << "peak memory under ThreadSanitizer is its own";
    const struct {
        const char* name;
        std::string file;
        long pictureKiB;      // what the decoded picture and its 24-bit copy may hold
        const char* refusal;  // null: analysed
    } rows[] = {
        {"arith.jpg", ArithmeticJpeg(0xC9, kSide, 0), kPixels * 3 / 1024, nullptr},
        {"rle.bmp", BlankRleBmp(kSide), kPixels * 4 / 1024, nullptr},
        {"scans.jpg", ArithmeticJpeg(0xCA, 2048, 999), 0, "more than 100 scans"},
        {"wide.png", WidePng(std::uint32_t{1} << 20), 0, "too wide for this reader"},
    };
    fixtures::TempFolder dir;
    WriteFile(dir / "tiny.bmp", BlankRleBmp(1));
    const long baseline = RunMeasured(dir.Path(), {"colors", "tiny.bmp"}).maxRssKiB;
    for (const auto& row : rows) {
        WriteFile(dir / row.name, row.file);
        EXPECT_LT(row.file.size(), 32000u) << row.name;
        for (const char* command : {"colors", "info", "report"}) {
            SCOPED_TRACE(std::string(row.name) + " " + command);
            std::vector<std::string> args{command, row.name};
            if (std::string(command) == "report") args.insert(args.end(), {"-o", "report"});
            const ToolOutcome run = RunMeasured(dir.Path(), args);
            ASSERT_FALSE(run.timedOut);
            if (row.refusal) {
                EXPECT_EQ(run.shellStatus, 1);
                EXPECT_NE(run.err.find(row.refusal), std::string::npos) << run.err;
            } else {
                EXPECT_EQ(run.shellStatus, 0) << run.err;
            }
            // info holds the description and the decoder's rows, not the picture.
            const long held = std::string(command) == "info" ? 0 : row.pictureKiB;
            EXPECT_LT(run.maxRssKiB, baseline + held + 16 * kMiB)
                << "baseline " << baseline << " KiB";
        }
    }
}

}  // namespace
}  // namespace hgm_test
