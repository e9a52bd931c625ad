#pragma once
// The toolkit's exception hierarchy. Every failure the toolkit reports derives from Exception and
// carries a reason a user can act on. A failure about a file also carries the file's name, as
// data rather than as text in the reason: the layer that knows the file names it once, and
// what() composes "FILE: reason". No layer prefixes or strips message text.
//
// A failure also carries its kind, as data beside the reason, so that callers (a language
// binding's exception classes, a test) tell failures apart without reading the text. Each class
// has a kind of its own; a raiser that knows better says so (a stream that ends early, a header
// over the limit).
#include <optional>
#include <stdexcept>
#include <string>

namespace vcl {

enum class TFailureKind {
    FileSystem,   // a file that cannot be opened, read or written (SystemError() says why)
    Truncated,    // data that ends before the picture or the structure it holds
    Damaged,      // data the form does not allow, or that its checks find broken
    Unsupported,  // a form, or a variant of one, that the toolkit does not read
    OverLimit,    // more than a limit the caller set or the toolkit holds (pixels, bytes, work)
    OutOfMemory,  // an allocation that failed
    Usage,        // a call the object's state or the arguments forbid
};

// "file system", "truncated", "damaged", "unsupported", "over a limit", "out of memory", "usage".
const char* FailureKindName(TFailureKind kind) noexcept;

class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& reason, TFailureKind kind = TFailureKind::Usage);
    Exception(const std::string& reason, const std::string& fileName,
              TFailureKind kind = TFailureKind::Usage);

    // What went wrong, without the file.
    const std::string& Reason() const noexcept { return reason_; }
    // The file it went wrong with, when a layer named one.
    const std::optional<std::string>& FileName() const noexcept { return fileName_; }
    // Names the file unless one is named already: the innermost layer that knew the file (a
    // file stream, say) is the one that is right about it.
    void SetFileName(const std::string& fileName);

    TFailureKind Kind() const noexcept { return kind_; }
    // The system's error number (errno) of a refusal by the system, else 0.
    int SystemError() const noexcept { return systemError_; }
    void SetSystemError(int error) noexcept { systemError_ = error; }

    // "FILE: reason", or the reason alone when no file is named.
    const char* what() const noexcept override;

  private:
    std::string reason_;
    std::optional<std::string> fileName_;
    std::string message_;  // what() of a named failure
    TFailureKind kind_;
    int systemError_ = 0;
};

// `cause` raised again as an E, keeping its reason, kind and system error, and naming the file
// `cause` names, else `fileName`.
template <class E>
E Recast(const Exception& cause, const std::string& fileName) {
    E failure(cause.Reason(), cause.FileName().value_or(fileName), cause.Kind());
    failure.SetSystemError(cause.SystemError());
    return failure;
}

#define VCL_DECLARE_EXCEPTION(Name, Base, DefaultKind)                            \
    class Name : public Base {                                                    \
      public:                                                                     \
        explicit Name(const std::string& reason, TFailureKind kind = DefaultKind) \
            : Base(reason, kind) {}                                               \
        Name(const std::string& reason, const std::string& fileName,              \
             TFailureKind kind = DefaultKind)                                     \
            : Base(reason, fileName, kind) {}                                     \
    }

// an allocation the toolkit could not make
VCL_DECLARE_EXCEPTION(EOutOfMemory, Exception, TFailureKind::OutOfMemory);
// a picture that cannot be read or made
VCL_DECLARE_EXCEPTION(EInvalidGraphic, Exception, TFailureKind::Damaged);
// a checked class conversion that failed
VCL_DECLARE_EXCEPTION(EInvalidCast, Exception, TFailureKind::Usage);
// a call that the object's state forbids
VCL_DECLARE_EXCEPTION(EInvalidOperation, Exception, TFailureKind::Usage);
// component model misuse
VCL_DECLARE_EXCEPTION(EComponentError, Exception, TFailureKind::Usage);
// a package that cannot be loaded or used
VCL_DECLARE_EXCEPTION(EPackageError, Exception, TFailureKind::Usage);
// base of the stream failures
VCL_DECLARE_EXCEPTION(EStreamError, Exception, TFailureKind::FileSystem);
// fewer bytes than required could be read
VCL_DECLARE_EXCEPTION(EReadError, EStreamError, TFailureKind::FileSystem);
// fewer bytes than required could be written
VCL_DECLARE_EXCEPTION(EWriteError, EStreamError, TFailureKind::FileSystem);
// a file that could not be opened
VCL_DECLARE_EXCEPTION(EFOpenError, EStreamError, TFailureKind::FileSystem);
// a file that could not be created
VCL_DECLARE_EXCEPTION(EFCreateError, EStreamError, TFailureKind::FileSystem);

#undef VCL_DECLARE_EXCEPTION

}  // namespace vcl
