#include "codecs/decoder_support.h"

#include <algorithm>
#include <string>

#include "vcl/exception.h"
#include "vcl/pixel_format.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

std::string Declares(TPictureFormat format, std::uint64_t width, std::uint64_t height) {
    return std::string("the ") + PictureFormatName(format) + " header declares " +
           std::to_string(width) + "x" + std::to_string(height) + " pixels";
}

}  // namespace

std::size_t ReadUpTo(TStream& stream, void* buffer, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t got = stream.Read(bytes + done, count - done);
        if (got == 0) break;
        done += got;
    }
    return done;
}

std::optional<std::uint64_t> BytesLeft(TStream& stream) noexcept {
    try {
        const std::int64_t left = stream.Size() - stream.Position();
        return static_cast<std::uint64_t>(std::max<std::int64_t>(left, 0));
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<std::uint8_t> ReadRest(TStream& stream, std::uint64_t maxBytes) {
    const auto left = BytesLeft(stream);
    if (left && *left > maxBytes) {
        throw EInvalidGraphic("the file holds " + std::to_string(*left) + " bytes, more than the " +
                              std::to_string(maxBytes) + " this reader takes");
    }
    std::vector<std::uint8_t> bytes;
    if (left) {
        bytes.resize(static_cast<std::size_t>(*left));
        bytes.resize(ReadUpTo(stream, bytes.data(), bytes.size()));
        return bytes;
    }
    // A stream of unknown size: grow in chunks up to the bound.
    constexpr std::size_t kChunk = std::size_t{1} << 16;
    for (;;) {
        const std::size_t at = bytes.size();
        if (at > maxBytes) {
            throw EInvalidGraphic("the file holds more than the " + std::to_string(maxBytes) +
                                  " bytes this reader takes");
        }
        bytes.resize(at + kChunk);
        const std::size_t got = ReadUpTo(stream, bytes.data() + at, kChunk);
        bytes.resize(at + got);
        if (got < kChunk) return bytes;
    }
}

void CheckPictureSize(TPictureFormat format, std::uint64_t width, std::uint64_t height,
                      int bitsPerPixel, const TImageLimits& limits) {
    // Checked one side at a time first, so that the product cannot overflow.
    const bool over =
        (width != 0 && height > limits.MaxPixels / width) || width * height > limits.MaxPixels;
    if (over) {
        throw EInvalidGraphic(Declares(format, width, height) + ", more than the limit of " +
                              std::to_string(limits.MaxPixels));
    }
    if (width > static_cast<std::uint64_t>(INT32_MAX) ||
        !BytesPerRow(bitsPerPixel, static_cast<int>(width))) {
        throw EInvalidGraphic(std::string("the ") + PictureFormatName(format) +
                              " header declares rows of " + std::to_string(width) +
                              " pixels, too wide for a bitmap");
    }
    if (height > static_cast<std::uint64_t>(INT32_MAX)) {
        throw EInvalidGraphic(Declares(format, width, height) + ", too tall for a bitmap");
    }
}

void CheckDataCanHold(TPictureFormat format, std::uint64_t width, std::uint64_t height,
                      std::uint64_t minimumBytes, TStream& stream) {
    const auto left = BytesLeft(stream);
    if (!left || minimumBytes <= *left) return;
    throw EInvalidGraphic(Declares(format, width, height) + " but only " + std::to_string(*left) +
                          " bytes of the file follow it, too few for that picture");
}

}  // namespace vcl
