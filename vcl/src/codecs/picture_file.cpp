// Picture files by content: format detection and the file-level load and save.
#include "vcl/picture_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <new>

#include "vcl/atomic_file.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/file_stream.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool StartsWith(std::span<const std::uint8_t> head, std::span<const std::uint8_t> magic) {
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
}

// "FILE: reason", without naming the file twice when the reason already does (the file stream
// says 'cannot open file "FILE": ...').
std::string WithFileName(const std::string& path, std::string reason) {
    const std::string quoted = " file \"" + path + "\"";
    if (const std::size_t at = reason.find(quoted); at != std::string::npos) {
        reason.erase(at, quoted.size());
    }
    if (reason.rfind(path + ": ", 0) == 0) return reason;
    return path + ": " + reason;
}

}  // namespace

std::optional<TPictureFormat> DetectPictureFormat(std::span<const std::uint8_t> head) noexcept {
    static constexpr std::uint8_t kBmp[] = {'B', 'M'};
    static constexpr std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    if (StartsWith(head, kPngSignature)) return TPictureFormat::Png;
    if (StartsWith(head, kJpeg)) return TPictureFormat::Jpeg;
    if (StartsWith(head, kBmp)) return TPictureFormat::Bmp;
    return std::nullopt;
}

std::optional<TPictureFormat> PictureFormatForFileName(const std::string& path) noexcept {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "bmp") return TPictureFormat::Bmp;
    if (ext == "png") return TPictureFormat::Png;
    if (ext == "jpg" || ext == "jpeg") return TPictureFormat::Jpeg;
    return std::nullopt;
}

void ReadPicture(TStream& stream, TBitmap& bitmap, const TImageLimits& limits) {
    const std::int64_t start = stream.Position();
    std::array<std::uint8_t, kPngSignature.size()> head{};
    std::size_t got = 0;
    while (got < head.size()) {
        const std::size_t n = stream.Read(head.data() + got, head.size() - got);
        if (n == 0) break;
        got += n;
    }
    if (got == 0) throw EInvalidGraphic("the file is empty");
    const auto format = DetectPictureFormat(std::span(head.data(), got));
    if (!format) throw EInvalidGraphic("not a BMP, PNG or JPEG file");
    stream.SetPosition(start);
    switch (*format) {
        case TPictureFormat::Bmp:
            ReadBmp(stream, bitmap, limits);
            return;
        case TPictureFormat::Png:
            ReadPng(stream, bitmap, limits);
            return;
        case TPictureFormat::Jpeg:
            ReadJpeg(stream, bitmap, limits);
            return;
    }
}

void LoadPictureFromFile(const std::string& path, TBitmap& bitmap, const TImageLimits& limits) {
    try {
        TFileStream stream(path, TFileMode::OpenRead);
        TBitmap decoded;
        ReadPicture(stream, decoded, limits);
        bitmap.Assign(decoded);
    } catch (const Exception& e) {
        throw EInvalidGraphic(WithFileName(path, e.what()));
    } catch (const std::bad_alloc&) {
        throw EInvalidGraphic(path + ": not enough memory to decode the picture");
    }
}

void SavePictureToFile(const TBitmap& bitmap, const std::string& path, TPictureFormat format) {
    if (format == TPictureFormat::Jpeg) {
        throw EInvalidGraphic(path + ": pictures can be saved as BMP or PNG, not as JPEG");
    }
    try {
        ReplaceFileAtomically(path, [&](TStream& stream) {
            if (format == TPictureFormat::Bmp) {
                WriteBmp(bitmap, stream);
            } else {
                WritePng(bitmap, stream);
            }
        });
    } catch (const EInvalidGraphic& e) {
        throw EInvalidGraphic(WithFileName(path, e.what()));
    }
}

}  // namespace vcl
