// Picture files by content: dispatch to the decoder the file's first bytes name (the table is
// decoders.h's), and the file-level load and save.
#include "vcl/picture_file.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>
#include <type_traits>

#include "codecs/bitmap_sink.h"
#include "codecs/decoder_support.h"
#include "codecs/decoders.h"
#include "common/descriptor_stream.h"
#include "vcl/ascii_text.h"
#include "vcl/atomic_file.h"
#include "vcl/bitmap.h"
#include "vcl/bmp.h"
#include "vcl/exception.h"
#include "vcl/file_stream.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

std::string FramesText(int frames) {
    return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

// Passes everything on, adding the file's size and the frame decoded to the facts, and refusing
// a frame the file does not have, or one its reader cannot choose, before any row.
class FileBytesSink final : public TPictureSink {
  public:
    FileBytesSink(TPictureSink& next, TStream& stream, std::int64_t start,
                  const DecoderRow& decoder, int frame)
        : next_(next), stream_(stream), start_(start), decoder_(decoder), frame_(frame) {}
    void Begin(const TPictureFacts& facts, const TPictureLayout& layout) override {
        if (frame_ >= facts.Frames) {
            throw EInvalidGraphic("the file has " + FramesText(facts.Frames) + ", not a frame " +
                                      std::to_string(frame_ + 1),
                                  TFailureKind::Unsupported);
        }
        if (frame_ > 0 && !decoder_.choosesFrames) {
            throw EInvalidGraphic(std::string("frames after the first of a ") + decoder_.name +
                                      " file cannot be read yet (it has " +
                                      FramesText(facts.Frames) + ")",
                                  TFailureKind::Unsupported);
        }
        TPictureFacts withSize = facts;
        withSize.Frame = frame_;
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
    bool WantsDeepRows() const override { return next_.WantsDeepRows(); }
    void DeepRows(int y, int count, const std::uint16_t* first, std::ptrdiff_t stride) override {
        next_.DeepRows(y, count, first, stride);
    }

  private:
    TPictureSink& next_;
    TStream& stream_;
    std::int64_t start_;
    const DecoderRow& decoder_;
    int frame_;
};

// Runs `read` on the file at `path`. Every failure leaves as an EInvalidGraphic naming the file,
// whatever layer found it (the file cannot be opened or read, the picture is malformed or too
// large, or memory ran out), so that a caller handles one class of failure per file; its kind
// and system error stay the layer's.
template <class Read>
auto ReadingFile(const std::string& path, const Read& read) {
    try {
        if constexpr (std::is_invocable_v<Read>) {
            return read();
        } else {
            TFileStream stream(path, TFileMode::OpenRead);
            return read(stream);
        }
    } catch (EInvalidGraphic& e) {
        e.SetFileName(path);
        throw;
    } catch (const Exception& e) {
        throw Recast<EInvalidGraphic>(e, path);
    } catch (const std::bad_alloc&) {
        throw EInvalidGraphic("not enough memory to decode the picture", path,
                              TFailureKind::OutOfMemory);
    }
}

}  // namespace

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

// The reader of a file's frames read in order, and what it keeps between them.
struct TPictureFrames::State {
    std::string path;                   // a file opened at the first frame, or none
    std::unique_ptr<TFileStream> file;  // the file once opened
    TStream* stream = nullptr;
    std::int64_t start = 0;
    const DecoderRow* decoder = nullptr;  // the form of the run
    std::unique_ptr<FrameRun> run;
};

namespace {

// DecodePicture from `start`, reading on from the run in `frames` where it reaches the frame.
void DecodeFrom(TStream& stream, std::int64_t start, TPictureSink& sink, const TImageLimits& limits,
                TPictureFrames::State* frames) {
    if (frames != nullptr && frames->run && limits.Frame >= 0 &&
        frames->run->Reaches(limits.Frame)) {
        FileBytesSink counted(sink, stream, start, *frames->decoder, limits.Frame);
        try {
            frames->decoder->decodeInRun(stream, counted, limits, frames->run);
        } catch (...) {
            frames->run.reset();  // the run stopped somewhere inside a frame
            throw;
        }
        return;
    }
    if (frames != nullptr) frames->run.reset();
    stream.SetPosition(start);
    std::array<std::uint8_t, kDetectionBytes> head{};
    const std::size_t got = ReadUpTo(stream, head.data(), head.size());
    if (got == 0) throw EInvalidGraphic("the file is empty", TFailureKind::Truncated);
    const DecoderRow* decoder = DecoderForHead(std::span(head.data(), got));
    if (decoder == nullptr) {
        throw EInvalidGraphic("not a picture file of a known kind (" + KnownFormatList() + ")",
                              TFailureKind::Unsupported);
    }
    if (limits.Frame < 0) {
        throw EInvalidGraphic("there is no frame " + std::to_string(limits.Frame + 1) +
                                  " (frames are counted from 1)",
                              TFailureKind::Usage);
    }
    stream.SetPosition(start);
    FileBytesSink counted(sink, stream, start, *decoder, limits.Frame);
    if (frames == nullptr || decoder->decodeInRun == nullptr) {
        decoder->decode(stream, counted, limits);
        return;
    }
    frames->decoder = decoder;
    try {
        decoder->decodeInRun(stream, counted, limits, frames->run);
    } catch (...) {
        frames->run.reset();
        throw;
    }
}

}  // namespace

void DecodePicture(TStream& stream, TPictureSink& sink, const TImageLimits& limits) {
    DecodeFrom(stream, stream.Position(), sink, limits, nullptr);
}

TPictureFrames::TPictureFrames(TStream& stream) : state_(std::make_unique<State>()) {
    state_->stream = &stream;
    state_->start = stream.Position();
}

TPictureFrames::TPictureFrames(const std::string& path) : state_(std::make_unique<State>()) {
    state_->path = path;
}

TPictureFrames::~TPictureFrames() = default;

void TPictureFrames::Decode(TPictureSink& sink, const TImageLimits& limits) {
    State& s = *state_;
    if (s.stream != nullptr && s.file == nullptr) {
        DecodeFrom(*s.stream, s.start, sink, limits, &s);
        return;
    }
    ReadingFile(s.path, [&] {
        if (s.file == nullptr) {
            s.file = std::make_unique<TFileStream>(s.path, TFileMode::OpenRead);
            s.stream = s.file.get();
            s.start = 0;
        }
        DecodeFrom(*s.file, s.start, sink, limits, &s);
    });
}

TPictureReport ReadPicture(TStream& stream, TBitmap& bitmap, const TImageLimits& limits) {
    TBitmapSink sink;
    DecodePicture(stream, sink, limits);
    if (!sink.Complete())
        throw EInvalidGraphic("the decoder stopped before the picture was complete");
    bitmap.Assign(sink.Bitmap());
    return {sink.Facts(), sink.Warnings()};
}

TPictureReport LoadPictureFromFile(const std::string& path, TBitmap& bitmap,
                                   const TImageLimits& limits) {
    return ReadingFile(path, [&](TStream& stream) { return ReadPicture(stream, bitmap, limits); });
}

void DecodePictureFile(const std::string& path, TPictureSink& sink, const TImageLimits& limits) {
    ReadingFile(path, [&](TStream& stream) { DecodePicture(stream, sink, limits); });
}

// Saving raises what the writer or the file raises (EInvalidGraphic for a picture the form
// cannot hold, the stream errors for the file), naming the file.
void SavePictureToFile(const TBitmap& bitmap, const std::string& path, TPictureFormat format) {
    if (format == TPictureFormat::Jpeg) {
        throw EInvalidGraphic("pictures can be saved as BMP or PNG, not as JPEG", path,
                              TFailureKind::Unsupported);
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
        InputDescriptorStream input(fd, name);
        return TMemoryStream(ReadRest(input, maxBytes));
    } catch (Exception& e) {
        e.SetFileName(name);
        throw;
    } catch (const std::bad_alloc&) {
        throw EInvalidGraphic("not enough memory to read the whole input", name,
                              TFailureKind::OutOfMemory);
    }
}

}  // namespace vcl
