#pragma once
// Small picture files for the tool's tests: BMPs through the toolkit's writer, PNGs and JPEGs
// through libpng and libjpeg directly (so the reader is not only fed its own writer's output),
// and broken files for the refusals.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "vcl/pixel_format.h"

namespace hgm_test {

// A 24-bit BMP of width x height pixels, pixel (x, y) of colour rgbAt(x, y) (0xRRGGBB).
void WriteRgbBmp(const std::filesystem::path& path, int width, int height,
                 const std::function<std::uint32_t(int x, int y)>& rgbAt);

// A 6x4 BMP in `format`: left half one colour, right half another (palette formats: entries 0
// and 1 of a palette of `paletteSize` entries).
void WriteBmpFixture(const std::filesystem::path& path, vcl::TPixelFormat format,
                     int paletteSize = 2);

enum class PngKind { Palette8, Palette2, Grey8, Grey16, Rgb8, Rgba8, Rgb16, Interlaced };
struct NamedPngKind {
    PngKind Kind;
    const char* Name;
};
inline constexpr NamedPngKind kPngFixtures[] = {
    {PngKind::Palette8, "palette8"}, {PngKind::Palette2, "palette2"},
    {PngKind::Grey8, "grey8"},       {PngKind::Grey16, "grey16"},
    {PngKind::Rgb8, "rgb8"},         {PngKind::Rgba8, "rgba8"},
    {PngKind::Rgb16, "rgb16"},       {PngKind::Interlaced, "interlaced"},
};
// A 6x4 PNG of that kind with exactly two colours, left half and right half; palette kinds
// carry a palette of 3 entries.
void WritePngFixture(const std::filesystem::path& path, PngKind kind);

// A 16x16 JPEG of one flat colour (grey or RGB), which decodes to a single colour.
void WriteJpegFixture(const std::filesystem::path& path, bool grey);

// The bytes of an sRGB ICC profile that describes itself as `description`, so that a
// description reported can only have come from the file.
std::vector<std::uint8_t> NamedIccProfile(const char* description);

// A 1-bit palette PNG of width x height pixels, all black: small on disk however large it is.
void WriteBlankOneBitPng(const std::filesystem::path& path, int width, int height);

// A valid PNG cut off in the middle of its pixel data.
void WriteTruncatedPng(const std::filesystem::path& path);
// A 24-bit BMP whose header claims width x height pixels over 16 bytes of pixel data.
void WriteLyingBmp(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height);

}  // namespace hgm_test
