/*
 * Feeds giflib from a TStream through a buffer and turns its failures into exceptions. giflib
 * calls back into OnRead, which cannot throw and so records the stream's end or its exception in
 * the object. FailWith and ReasonFor consult that record before giflib's own error code.
 */
#include "codecs/gif_source.h"

#include <algorithm>
#include <cstring>

#include "codecs/decoder_support.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {
namespace {

// The stream's position runs up to 64 KiB ahead of what giflib has consumed, so it does not mark a
// place in the GIF.
constexpr std::size_t kBufferBytes = std::size_t{1} << 16;

}  // namespace

// DGifOpen already calls OnRead with `this` as UserData, so the buffer and read state must be
// initialised before this body runs.
GifSource::GifSource(TStream& stream) : stream_(stream), buffer_(kBufferBytes) {
    int error = 0;
    gif_ = DGifOpen(this, OnRead, &error);
    if (gif_ == nullptr) FailWith(error);
}

GifSource::~GifSource() {
    int error = 0;
    if (gif_ != nullptr) DGifCloseFile(gif_, &error);
}

// Returning fewer bytes than `count` is how giflib learns of a failure. Once the end or an error
// is recorded, the stream is not read again.
int GifSource::OnRead(GifFileType* gif, GifByteType* out, int count) noexcept {
    auto& self = *static_cast<GifSource*>(gif->UserData);
    if (count <= 0) return 0;
    std::size_t done = 0;
    const auto wanted = static_cast<std::size_t>(count);
    while (done < wanted) {
        if (self.at_ == self.end_) {
            if (self.ended_ || self.streamError_) break;
            try {
                self.end_ = ReadUpTo(self.stream_, self.buffer_.data(), self.buffer_.size());
            } catch (...) {
                // An exception must not unwind through giflib's C frames; it is kept here for
                // FailWith to rethrow.
                self.streamError_ = std::current_exception();
                self.end_ = 0;
            }
            self.at_ = 0;
            if (self.end_ == 0) {
                // An empty read means the end only if no exception caused it.
                self.ended_ = !self.streamError_;
                break;
            }
        }
        const std::size_t step = std::min(wanted - done, self.end_ - self.at_);
        std::memcpy(out + done, self.buffer_.data() + self.at_, step);
        self.at_ += step;
        done += step;
    }
    if (done > 0) self.lastByte_ = out[done - 1];
    return static_cast<int>(done);
}

std::optional<std::uint64_t> GifSource::BytesLeft() const noexcept {
    const auto left = vcl::BytesLeft(stream_);
    if (!left) return std::nullopt;
    // Bytes buffered but not handed over still count: 1000 left in the stream with at_ 65000 and
    // end_ 65536 gives 1536.
    return *left + (end_ - at_);
}

std::string GifSource::ReasonFor(int error) const {
    // Tested first, since giflib may report a cut file under whichever code fits the block it was
    // reading.
    if (ended_) return "the file ends before the picture is complete";
    switch (error) {
        case D_GIF_ERR_NOT_GIF_FILE:
            return "not a GIF file (the signature is neither GIF87a nor GIF89a)";
        case D_GIF_ERR_NO_SCRN_DSCR:
            return "the GIF screen descriptor is damaged";
        case D_GIF_ERR_NO_IMAG_DSCR:
            return "a GIF image descriptor is damaged";
        case D_GIF_ERR_NO_COLOR_MAP:
            return "the GIF frame has no colour table";
        case D_GIF_ERR_WRONG_RECORD:
            return "the GIF file holds a block of an unknown kind";
        case D_GIF_ERR_DATA_TOO_BIG:
            return "a GIF frame holds more pixels than its size";
        case D_GIF_ERR_IMAGE_DEFECT:
            return "a GIF frame's compressed pixels are damaged";
        case D_GIF_ERR_EOF_TOO_SOON:
            return "a GIF frame's compressed pixels end before the frame is complete";
        case D_GIF_ERR_READ_FAILED:
            return "the GIF file could not be read";
        default: {
            const char* text = GifErrorString(error);
            return std::string("giflib could not read the GIF file (") +
                   (text != nullptr ? text : "error " + std::to_string(error)) + ")";
        }
    }
}

void GifSource::FailWith(int error) const {
    if (streamError_) std::rethrow_exception(streamError_);
    if (error == D_GIF_ERR_NOT_ENOUGH_MEM) {
        throw EOutOfMemory("not enough memory to read the GIF file");
    }
    // Data that stops inside a frame counts as truncated even when the file itself goes on.
    const bool cut = ended_ || error == D_GIF_ERR_EOF_TOO_SOON;
    throw EInvalidGraphic(ReasonFor(error), cut ? TFailureKind::Truncated : TFailureKind::Damaged);
}

std::string GifSource::Reason() const {
    return ReasonFor(gif_ != nullptr ? gif_->Error : D_GIF_ERR_READ_FAILED);
}

void GifSource::Fail() const {
    FailWith(gif_ != nullptr ? gif_->Error : D_GIF_ERR_READ_FAILED);
}

}  // namespace vcl
