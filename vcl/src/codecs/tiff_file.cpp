#include "codecs/tiff_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "codecs/decoder_support.h"
#include "vcl/exception.h"
#include "vcl/stream.h"

namespace vcl {

struct TiffFile::Context {
    TStream* stream = nullptr;
    std::int64_t start = 0;
    std::uint64_t size = 0;
    std::string error;
    bool failed = false;
    bool endedEarly = false;  // a read met the end of the file: libtiff's error is of a cut file
    std::exception_ptr streamError;
    std::vector<std::string> seen;     // every distinct warning so far
    std::vector<std::string> pending;  // those not yet taken
    std::size_t warningsDropped = 0;
    bool prematureEnd = false;
};

namespace {

using Context = TiffFile::Context;

// A reader whose file repeats one fault per strip would otherwise flood its sink.
constexpr std::size_t kMaxWarnings = 16;

std::string Format(const char* fmt, va_list ap) {
    char text[512];
    const int n = std::vsnprintf(text, sizeof text, fmt, ap);
    return n < 0 ? std::string("(unprintable message)") : std::string(text);
}

int OnError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* ctx = static_cast<Context*>(user);
    if (!ctx->failed) ctx->error = Format(fmt, ap);
    ctx->failed = true;
    return 1;  // handled: nothing reaches libtiff's global handlers (standard error)
}

int OnWarning(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* ctx = static_cast<Context*>(user);
    std::string text = Format(fmt, ap);
    // Private tags are no fault of the file.
    if (text.rfind("Unknown field with tag", 0) == 0) return 1;
    // libjpeg's "Premature end of JPEG file" and "Corrupt JPEG data: premature end of data
    // segment": it fills the rest of the strip in and goes on.
    if (module != nullptr && std::strcmp(module, "JPEGLib") == 0 &&
        text.find("remature end") != std::string::npos) {
        ctx->prematureEnd = true;
    }
    for (const std::string& seen : ctx->seen) {
        if (seen == text) return 1;
    }
    if (ctx->seen.size() < kMaxWarnings) {
        ctx->seen.push_back(text);
        ctx->pending.push_back(std::move(text));
    } else {
        ++ctx->warningsDropped;
    }
    return 1;
}

tmsize_t OnRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* ctx = static_cast<Context*>(handle);
    if (size < 0) return -1;
    try {
        const std::size_t got = ReadUpTo(*ctx->stream, buffer, static_cast<std::size_t>(size));
        if (got < static_cast<std::size_t>(size)) ctx->endedEarly = true;
        return static_cast<tmsize_t>(got);
    } catch (...) {
        ctx->streamError = std::current_exception();
        ctx->failed = true;
        return -1;
    }
}

tmsize_t OnWrite(thandle_t, void*, tmsize_t) {
    return -1;
}

toff_t OnSeek(thandle_t handle, toff_t offset, int whence) {
    auto* ctx = static_cast<Context*>(handle);
    constexpr auto kFailed = static_cast<toff_t>(-1);
    try {
        std::int64_t from = 0;
        switch (whence) {
            case SEEK_SET:
                from = 0;
                break;
            case SEEK_CUR:
                from = ctx->stream->Position() - ctx->start;
                break;
            case SEEK_END:
                from = static_cast<std::int64_t>(ctx->size);
                break;
            default:
                return kFailed;
        }
        // Offsets are unsigned; SEEK_CUR and SEEK_END may move back by a two's complement one.
        const auto delta = static_cast<std::int64_t>(offset);
        if (whence == SEEK_SET && offset > static_cast<toff_t>(INT64_MAX / 2)) return kFailed;
        const std::int64_t target = from + delta;
        if (target < 0 || target > INT64_MAX / 2) return kFailed;
        ctx->stream->SetPosition(ctx->start + target);
        return static_cast<toff_t>(target);
    } catch (...) {
        ctx->streamError = std::current_exception();
        ctx->failed = true;
        return kFailed;
    }
}

int OnClose(thandle_t) {
    return 0;
}

toff_t OnSize(thandle_t handle) {
    return static_cast<Context*>(handle)->size;
}

int OnMap(thandle_t, void**, toff_t*) {
    return 0;
}

void OnUnmap(thandle_t, void*, toff_t) {}

class OpenOptions {
  public:
    OpenOptions() : options_(TIFFOpenOptionsAlloc()) {
        if (options_ == nullptr)
            throw EOutOfMemory("not enough memory to start reading a TIFF file");
    }
    ~OpenOptions() { TIFFOpenOptionsFree(options_); }
    OpenOptions(const OpenOptions&) = delete;
    OpenOptions& operator=(const OpenOptions&) = delete;
    TIFFOpenOptions* Get() const noexcept { return options_; }

  private:
    TIFFOpenOptions* options_;
};

}  // namespace

TiffFile::TiffFile(TStream& stream, std::uint64_t size, std::uint64_t maxAllocation)
    : context_(std::make_unique<Context>()) {
    context_->stream = &stream;
    context_->start = stream.Position();
    context_->size = size;
    OpenOptions options;
    TIFFOpenOptionsSetErrorHandlerExtR(options.Get(), OnError, context_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options.Get(), OnWarning, context_.get());
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.Get(), static_cast<tmsize_t>(maxAllocation));
    // "m": no memory mapping (there is no file to map); "O": strip and tile offsets are read
    // when asked for, so a directory that declares millions of them costs nothing up front.
    tif_ = TIFFClientOpenExt("TIFF", "rmO", context_.get(), OnRead, OnWrite, OnSeek, OnClose,
                             OnSize, OnMap, OnUnmap, options.Get());
    if (tif_ == nullptr) {
        // libtiff says nothing of a header whose first directory offset is 0.
        Fail(context_->error.empty() && !context_->streamError
                 ? "the TIFF file holds no image directory"
                 : "the TIFF file cannot be read");
    }
    Forgive();  // the directory was read all the same
}

TiffFile::~TiffFile() {
    if (tif_ != nullptr) TIFFClose(tif_);
}

std::uint64_t TiffFile::Size() const noexcept {
    return context_->size;
}

void TiffFile::Fail(const std::string& what) {
    if (context_->streamError) {
        std::exception_ptr error = context_->streamError;
        context_->streamError = nullptr;
        std::rethrow_exception(error);
    }
    std::string reason = what;
    if (!context_->error.empty()) reason += ": " + context_->error;
    context_->error.clear();
    context_->failed = false;
    throw EInvalidGraphic(reason,
                          context_->endedEarly ? TFailureKind::Truncated : TFailureKind::Damaged);
}

bool TiffFile::Failed() const noexcept {
    return context_->failed;
}

void TiffFile::Forgive() {
    if (!context_->failed || context_->streamError) return;
    Context& ctx = *context_;
    if (!ctx.error.empty() && ctx.seen.size() < kMaxWarnings) {
        ctx.seen.push_back(ctx.error);
        ctx.pending.push_back(ctx.error);
    }
    ctx.error.clear();
    ctx.failed = false;
}

std::vector<std::string> TiffFile::TakeWarnings() {
    std::vector<std::string> out = std::move(context_->pending);
    context_->pending.clear();
    if (context_->warningsDropped > 0) {
        out.push_back("and " + std::to_string(context_->warningsDropped) +
                      " more warnings of libtiff");
        context_->warningsDropped = 0;
    }
    return out;
}

bool TiffFile::SawPrematureEnd() const noexcept {
    return context_->prematureEnd;
}

}  // namespace vcl
