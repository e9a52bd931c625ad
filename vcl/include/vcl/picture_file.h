#pragma once
// Picture files in BMP, PNG or JPEG form, recognised by their content rather than their name.
// Failures raise EInvalidGraphic with the file's name and the codec's reason ("FILE: reason").
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "vcl/image_limits.h"

namespace vcl {

class TBitmap;
class TStream;

enum class TPictureFormat { Bmp, Png, Jpeg };

// The format that the leading bytes of a file announce, or nullopt.
std::optional<TPictureFormat> DetectPictureFormat(std::span<const std::uint8_t> head) noexcept;

// PNG: palette images of 1/2/4/8 bits become palette bitmaps (2-bit as pf4bit) with their
// palette; grey and RGB become pf24bit, RGBA pf32bit; 16-bit channels are rounded to 8.
void ReadPng(TStream& stream, TBitmap& bitmap, const TImageLimits& limits = {});
void WritePng(const TBitmap& bitmap, TStream& stream);
// JPEG: grey, RGB and CMYK become pf24bit.
void ReadJpeg(TStream& stream, TBitmap& bitmap, const TImageLimits& limits = {});

void LoadPictureFromFile(const std::string& path, TBitmap& bitmap, const TImageLimits& limits = {});
// Writes BMP or PNG; the file is replaced whole (written to a temporary name, then renamed).
void SavePictureToFile(const TBitmap& bitmap, const std::string& path, TPictureFormat format);

}  // namespace vcl
