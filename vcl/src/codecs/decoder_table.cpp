// The table of file forms: each row's sniff beside it, and what reads from the rows (names,
// detection). Adding a form is a row here and its decoder's file.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string_view>

#include "codecs/decoders.h"
#include "vcl/picture_file.h"

namespace vcl {
namespace {

// The length test comes first, so a head shorter than the magic is refused before memcmp could
// read past its end.
bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic) noexcept {
    return head.size() >= magic.size() && std::memcmp(head.data(), magic.data(), magic.size()) == 0;
}

bool IsBmp(std::span<const std::uint8_t> head) noexcept {
    return StartsWith(head, "BM");
}

bool IsPng(std::span<const std::uint8_t> head) noexcept {
    // All eight bytes must match, the CR LF and the lone LF among them, so a PNG whose line ends
    // were converted in transfer is not taken for one.
    return StartsWith(head, "\x89PNG\r\n\x1A\n");
}

bool IsJpeg(std::span<const std::uint8_t> head) noexcept {
    return StartsWith(head, "\xFF\xD8\xFF");
}

// The sv suffix keeps the NUL bytes in the magics. As a plain literal, "MM\0\x2A" would shrink to
// "MM" and claim any file starting with those two letters. IsCameraRaw is asked only once a TIFF
// magic has matched.
bool IsTiff(std::span<const std::uint8_t> head) noexcept {
    using namespace std::string_view_literals;
    // Classic TIFF (42) and BigTIFF (43), in either byte order; most camera RAW files are TIFF
    // too, and left to their own row.
    return (StartsWith(head, "II\x2A\0"sv) || StartsWith(head, "MM\0\x2A"sv) ||
            StartsWith(head, "II\x2B\0"sv) || StartsWith(head, "MM\0\x2B"sv)) &&
           !IsCameraRaw(head);
}

bool IsWebP(std::span<const std::uint8_t> head) noexcept {
    // Bytes 4 to 7 hold the RIFF size and are passed over. The test for 12 bytes must stay in
    // front, since subspan(8) on a shorter head is undefined.
    return head.size() >= 12 && StartsWith(head, "RIFF") && StartsWith(head.subspan(8), "WEBP");
}

bool IsGif(std::span<const std::uint8_t> head) noexcept {
    return StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a");
}

// 'P', the kind digit, then white space.
bool IsPnm(std::span<const std::uint8_t> head) noexcept {
    // The white space separates "P6\n" from text such as "P60". The byte is unsigned, so its value
    // is one that isspace accepts.
    return head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
           std::isspace(head[2]);
}

enum class IsoPicture { None, Heif, Avif };

// An ISO base media file's box "ftyp": a picture when its major or compatible brands name one,
// AVIF when any brand does, since an AVIF file may list HEIF's brands too.
IsoPicture IsoPictureBrand(std::span<const std::uint8_t> head) noexcept {
    // Sixteen bytes cover the box size, "ftyp", the major brand and the minor version, so the
    // reads below stay inside the head.
    if (head.size() < 16 || !StartsWith(head.subspan(4), "ftyp")) return IsoPicture::None;
    // The size is big-endian. Each byte is widened before its shift, so a top byte of 0x80 or more
    // does not run into an int's sign bit.
    const std::size_t boxSize = (std::size_t{head[0]} << 24) | (std::size_t{head[1]} << 16) |
                                (std::size_t{head[2]} << 8) | std::size_t{head[3]};
    const std::size_t end = std::min(head.size(), boxSize);
    IsoPicture found = IsoPicture::None;
    // In a box of 24 bytes the brands are read at 8, 16 and 20. A brand cut off by the end of the
    // box or of the head is left out, and a box size below 12 gives no brand at all.
    for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {  // skip minor version
        const std::string_view brand(reinterpret_cast<const char*>(head.data() + at), 4);
        if (brand == "avif" || brand == "avis") return IsoPicture::Avif;
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" ||
            brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1") {
            // Only remembered, because a later brand may still say AVIF: major brand "mif1"
            // followed by a compatible "avif" ends as Avif.
            found = IsoPicture::Heif;
        }
    }
    return found;
}

bool IsHeif(std::span<const std::uint8_t> head) noexcept {
    return IsoPictureBrand(head) == IsoPicture::Heif;
}

bool IsAvif(std::span<const std::uint8_t> head) noexcept {
    return IsoPictureBrand(head) == IsoPicture::Avif;
}

// The order of rows is both the order in which sniffs are tried and the order in which messages
// list the names. RAW can stand last although many such files begin like TIFF, because IsTiff
// turns them away itself.
constexpr DecoderRow kDecoders[] = {
    {.format = TPictureFormat::Bmp, .name = "BMP", .sniff = IsBmp, .decode = DecodeBmp},
    {.format = TPictureFormat::Png,
     .name = "PNG",
     .sniff = IsPng,
     .decode = DecodePng,
     .choosesFrames = true,
     .decodeInRun = DecodePngInRun},
    {.format = TPictureFormat::Jpeg, .name = "JPEG", .sniff = IsJpeg, .decode = DecodeJpeg},
    {.format = TPictureFormat::Tiff,
     .name = "TIFF",
     .sniff = IsTiff,
     .decode = DecodeTiff,
     .choosesFrames = true},
    {.format = TPictureFormat::WebP,
     .name = "WebP",
     .sniff = IsWebP,
     .decode = DecodeWebP,
     .choosesFrames = true},
    {.format = TPictureFormat::Gif,
     .name = "GIF",
     .sniff = IsGif,
     .decode = DecodeGif,
     .choosesFrames = true,
     .decodeInRun = DecodeGifInRun},
    {.format = TPictureFormat::Pnm,
     .name = "PNM",
     .sniff = IsPnm,
     .decode = DecodePnm,
     .choosesFrames = true},
    {.format = TPictureFormat::Heif,
     .name = "HEIF",
     .sniff = IsHeif,
     .decode = DecodeHeif,
     .choosesFrames = true},
    {.format = TPictureFormat::Avif,
     .name = "AVIF",
     .sniff = IsAvif,
     .decode = DecodeHeif,
     .choosesFrames = true},
    {.format = TPictureFormat::JpegXl,
     .name = "JXL",
     .sniff = IsJxl,
     .decode = DecodeJxl,
     .choosesFrames = true},
    {.format = TPictureFormat::Jpeg2000,
     .name = "JPEG2000",
     .sniff = IsJpeg2000,
     .decode = DecodeJpeg2000},
    {.format = TPictureFormat::Raw, .name = "RAW", .sniff = IsCameraRaw, .decode = DecodeCameraRaw},
};

}  // namespace

std::span<const DecoderRow> Decoders() noexcept {
    return kDecoders;
}

const DecoderRow* DecoderForHead(std::span<const std::uint8_t> head) noexcept {
    // The first row that matches wins. The pointer returned leads into the constant table, so it
    // stays valid and nobody frees it.
    const auto* row = std::find_if(std::begin(kDecoders), std::end(kDecoders),
                                   [head](const DecoderRow& r) { return r.sniff(head); });
    return row == std::end(kDecoders) ? nullptr : row;
}

const std::string& KnownFormatList() {
    // Built on the first call and kept, so the reference stays valid for later callers.
    static const std::string list = [] {
        std::string text;
        for (std::size_t i = 0; i < std::size(kDecoders); ++i) {
            // With twelve rows, index 0 gets no separator, 1 to 10 get a comma and 11 gets " or ",
            // which ends the text in "JPEG2000 or RAW".
            if (i > 0) text += i + 1 == std::size(kDecoders) ? " or " : ", ";
            text += kDecoders[i].name;
        }
        return text;
    }();
    return list;
}

const char* PictureFormatName(TPictureFormat format) noexcept {
    for (const DecoderRow& row : kDecoders) {
        if (row.format == format) return row.name;
    }
    // A value without a row still gives a printable string, so callers need no null check.
    return "?";
}

std::optional<TPictureFormat> DetectPictureFormat(std::span<const std::uint8_t> head) noexcept {
    const DecoderRow* row = DecoderForHead(head);
    if (row == nullptr) return std::nullopt;
    return row->format;
}

}  // namespace vcl
