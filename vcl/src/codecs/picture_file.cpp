// Picture files by content: format detection and the file-level load and save.
#include "vcl/picture_file.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "codecs/bitmap_sink.h"
#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "vcl/ascii_text.h"
#include "vcl/atomic_file.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/file_stream.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Passes everything on, adding the file's size to the facts.
class FileBytesSink final : public TPictureSink {
  public:
    FileBytesSink(TPictureSink& next, TStream& stream, std::int64_t start)
        : next_(next), stream_(stream), start_(start) {}
    void Begin(const TPictureFacts& facts, const TPictureLayout& layout) override {
        TPictureFacts withSize = facts;
        try {
            withSize.FileBytes =
                static_cast<std::uint64_t>(std::max<std::int64_t>(stream_.Size() - start_, 0));
        } catch (const Exception&) {
            withSize.FileBytes = 0;  // a stream that cannot tell its size
        }
        next_.Begin(withSize, layout);
    }
    std::uint8_t* RowTarget(int y) override { return next_.RowTarget(y); }
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        next_.Rows(y, count, first, stride);
    }
    void End() override { next_.End(); }
    void Warning(const std::string& reason) override { next_.Warning(reason); }

  private:
    TPictureSink& next_;
    TStream& stream_;
    std::int64_t start_;
};

// A file descriptor read as a stream, for input whose size may be unknown until its end; it
// seeks only where the descriptor can (a regular file redirected to standard input).
class DescriptorStream final : public TStream {
  public:
    DescriptorStream(int fd, const std::string& name) : fd_(fd), name_(name) {}

    std::size_t Read(void* buffer, std::size_t count) override {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, std::min<std::size_t>(count, kMaxRead));
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno != EINTR)
                throw EReadError(std::string("cannot read: ") + std::strerror(errno), name_);
        }
    }
    std::size_t Write(const void*, std::size_t) override {
        throw EWriteError("cannot write to an input", name_);
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
                           : origin == TSeekOrigin::Current ? SEEK_CUR
                                                            : SEEK_END;
        const off_t at = ::lseek(fd_, static_cast<off_t>(offset), whence);
        if (at < 0) throw EStreamError(std::string("cannot seek: ") + std::strerror(errno), name_);
        return static_cast<std::int64_t>(at);
    }
    void SetSize(std::int64_t) override { throw EStreamError("cannot resize an input", name_); }

  private:
    static constexpr std::size_t kMaxRead = std::size_t{1} << 30;
    int fd_;
    std::string name_;
};

bool StartsWith(std::span<const std::uint8_t> head, std::span<const std::uint8_t> magic) {
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
}

}  // namespace

const char* PictureFormatName(TPictureFormat format) noexcept {
    switch (format) {
        case TPictureFormat::Bmp:
            return "BMP";
        case TPictureFormat::Png:
            return "PNG";
        case TPictureFormat::Jpeg:
            return "JPEG";
        case TPictureFormat::Tiff:
            return "TIFF";
        case TPictureFormat::WebP:
            return "WebP";
        case TPictureFormat::Gif:
            return "GIF";
        case TPictureFormat::Pnm:
            return "PNM";
        case TPictureFormat::Heif:
            return "HEIF";
        case TPictureFormat::Avif:
            return "AVIF";
        case TPictureFormat::JpegXl:
            return "JXL";
        case TPictureFormat::Jpeg2000:
            return "JPEG2000";
        case TPictureFormat::Raw:
            return "RAW";
    }
    return "?";
}

const char* ColorTypeName(TColorType type) noexcept {
    switch (type) {
        case TColorType::Palette:
            return "palette";
        case TColorType::Grey:
            return "grey";
        case TColorType::GreyAlpha:
            return "grey+alpha";
        case TColorType::Rgb:
            return "rgb";
        case TColorType::RgbAlpha:
            return "rgb+alpha";
        case TColorType::Cmyk:
            return "cmyk";
    }
    return "?";
}

std::optional<TPictureFormat> DetectPictureFormat(std::span<const std::uint8_t> head) noexcept {
    static constexpr std::uint8_t kBmp[] = {'B', 'M'};
    static constexpr std::uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
    static constexpr std::uint8_t kTiffLittle[] = {'I', 'I', 42, 0};
    static constexpr std::uint8_t kTiffBig[] = {'M', 'M', 0, 42};
    static constexpr std::uint8_t kBigTiffLittle[] = {'I', 'I', 43, 0};
    static constexpr std::uint8_t kBigTiffBig[] = {'M', 'M', 0, 43};
    static constexpr std::uint8_t kGif87[] = {'G', 'I', 'F', '8', '7', 'a'};
    static constexpr std::uint8_t kGif89[] = {'G', 'I', 'F', '8', '9', 'a'};
    if (StartsWith(head, kPngSignature)) return TPictureFormat::Png;
    if (StartsWith(head, kJpeg)) return TPictureFormat::Jpeg;
    if (StartsWith(head, kBmp)) return TPictureFormat::Bmp;
    if (IsCameraRaw(head)) return TPictureFormat::Raw;  // before TIFF, which most are
    if (StartsWith(head, kTiffLittle) || StartsWith(head, kTiffBig) ||
        StartsWith(head, kBigTiffLittle) || StartsWith(head, kBigTiffBig)) {
        return TPictureFormat::Tiff;
    }
    if (StartsWith(head, kGif87) || StartsWith(head, kGif89)) return TPictureFormat::Gif;
    if (head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 &&
        std::memcmp(head.data() + 8, "WEBP", 4) == 0) {
        return TPictureFormat::WebP;
    }
    // PNM: 'P', the kind digit, then white space.
    if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
        std::isspace(head[2])) {
        return TPictureFormat::Pnm;
    }
    // ISO base media files: a box "ftyp" whose major or compatible brands name a HEIF or AVIF
    // picture.
    if (head.size() >= 16 && std::memcmp(head.data() + 4, "ftyp", 4) == 0) {
        const std::size_t boxSize = (std::size_t{head[0]} << 24) | (std::size_t{head[1]} << 16) |
                                    (std::size_t{head[2]} << 8) | std::size_t{head[3]};
        const std::size_t end = std::min(head.size(), boxSize);
        bool heif = false;
        for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {  // skip minor version
            const std::string_view brand(reinterpret_cast<const char*>(head.data() + at), 4);
            if (brand == "avif" || brand == "avis") return TPictureFormat::Avif;
            if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" ||
                brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1") {
                heif = true;
            }
        }
        if (heif) return TPictureFormat::Heif;
    }
    if (IsJxl(head)) return TPictureFormat::JpegXl;
    if (IsJpeg2000(head)) return TPictureFormat::Jpeg2000;
    return std::nullopt;
}

std::optional<TPictureFormat> PictureFormatForFileName(const std::string& path) noexcept {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    const std::string ext = LowerAsciiText(std::string_view(path).substr(dot + 1));
    if (ext == "bmp") return TPictureFormat::Bmp;
    if (ext == "png") return TPictureFormat::Png;
    if (ext == "jpg" || ext == "jpeg") return TPictureFormat::Jpeg;
    return std::nullopt;
}

void DecodePicture(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    const std::int64_t start = stream.Position();
    std::array<std::uint8_t, kDetectionBytes> head{};
    const std::size_t got = ReadUpTo(stream, head.data(), head.size());
    if (got == 0) throw EInvalidGraphic("the file is empty");
    const auto format = DetectPictureFormat(std::span(head.data(), got));
    if (!format) {
        throw EInvalidGraphic(
            "not a picture file of a known kind (BMP, PNG, JPEG, TIFF, WebP, GIF, PNM, HEIF, "
            "AVIF, JXL, JPEG2000 or camera RAW)");
    }
    stream.SetPosition(start);
    FileBytesSink counted(sink, stream, start);
    switch (*format) {
        case TPictureFormat::Bmp:
            return DecodeBmp(stream, counted, limits);
        case TPictureFormat::Png:
            return DecodePng(stream, counted, limits);
        case TPictureFormat::Jpeg:
            return DecodeJpeg(stream, counted, limits);
        case TPictureFormat::Tiff:
            return DecodeTiff(stream, counted, limits);
        case TPictureFormat::WebP:
            return DecodeWebP(stream, counted, limits);
        case TPictureFormat::Gif:
            return DecodeGif(stream, counted, limits);
        case TPictureFormat::Pnm:
            return DecodePnm(stream, counted, limits);
        case TPictureFormat::Heif:
        case TPictureFormat::Avif:
            return DecodeHeif(stream, counted, limits);
        case TPictureFormat::JpegXl:
            return DecodeJxl(stream, counted, limits);
        case TPictureFormat::Jpeg2000:
            return DecodeJpeg2000(stream, counted, limits);
        case TPictureFormat::Raw:
            return DecodeCameraRaw(stream, counted, limits);
    }
}

TPictureReport ReadPicture(TStream& stream, TBitmap& bitmap, const TImageLimits& limits) {
    TBitmapSink sink;
    DecodePicture(stream, sink, limits);
    if (!sink.Complete())
        throw EInvalidGraphic("the decoder stopped before the picture was complete");
    bitmap.Assign(sink.Bitmap());
    return {sink.Facts(), sink.Warnings()};
}

// Every failure to load a picture from a file is an EInvalidGraphic naming the file, whatever
// layer found it (the file cannot be opened or read, the picture is malformed or too large, or
// memory ran out), so that a caller handles one kind of failure per file.
TPictureReport LoadPictureFromFile(const std::string& path, TBitmap& bitmap,
                                   const TImageLimits& limits) {
    try {
        TFileStream stream(path, TFileMode::OpenRead);
        return ReadPicture(stream, bitmap, limits);
    } catch (EInvalidGraphic& e) {
        e.SetFileName(path);
        throw;
    } catch (const Exception& e) {
        throw EInvalidGraphic(e.Reason(), e.FileName().value_or(path));
    } catch (const std::bad_alloc&) {
        throw EInvalidGraphic("not enough memory to decode the picture", path);
    }
}

void DecodePictureFile(const std::string& path, TPictureSink& sink, const TImageLimits& limits) {
    try {
        TFileStream stream(path, TFileMode::OpenRead);
        DecodePicture(stream, sink, limits);
    } catch (EInvalidGraphic& e) {
        e.SetFileName(path);
        throw;
    } catch (const Exception& e) {
        throw EInvalidGraphic(e.Reason(), e.FileName().value_or(path));
    } catch (const std::bad_alloc&) {
        throw EInvalidGraphic("not enough memory to decode the picture", path);
    }
}

// Saving raises what the writer or the file raises (EInvalidGraphic for a picture the form
// cannot hold, the stream errors for the file), naming the file.
void SavePictureToFile(const TBitmap& bitmap, const std::string& path, TPictureFormat format) {
    if (format == TPictureFormat::Jpeg) {
        throw EInvalidGraphic("pictures can be saved as BMP or PNG, not as JPEG", path);
    }
    try {
        ReplaceFileAtomically(path, [&](TStream& stream) {
            if (format == TPictureFormat::Bmp) {
                WriteBmp(bitmap, stream);
            } else {
                WritePng(bitmap, stream);
            }
        });
    } catch (Exception& e) {
        e.SetFileName(path);
        throw;
    }
}

TMemoryStream ReadWholeInput(int fd, const std::string& name, std::uint64_t maxBytes) {
    try {
        DescriptorStream input(fd, name);
        return TMemoryStream(ReadRest(input, maxBytes));
    } catch (Exception& e) {
        e.SetFileName(name);
        throw;
    } catch (const std::bad_alloc&) {
        throw EInvalidGraphic("not enough memory to read the whole input", name);
    }
}

}  // namespace vcl
