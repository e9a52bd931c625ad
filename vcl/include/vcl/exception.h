#pragma once
// The toolkit's exception hierarchy. Every failure the toolkit reports derives from Exception and
// carries a reason a user can act on. A failure about a file also carries the file's name, as
// data rather than as text in the reason: the layer that knows the file names it once, and
// what() composes "FILE: reason". No layer prefixes or strips message text.
#include <optional>
#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& reason);
    Exception(const std::string& reason, const std::string& fileName);

    // What went wrong, without the file.
    const std::string& Reason() const noexcept { return reason_; }
    // The file it went wrong with, when a layer named one.
    const std::optional<std::string>& FileName() const noexcept { return fileName_; }
    // Names the file unless one is named already: the innermost layer that knew the file (a
    // file stream, say) is the one that is right about it.
    void SetFileName(const std::string& fileName);

    // "FILE: reason", or the reason alone when no file is named.
    const char* what() const noexcept override;

  private:
    std::string reason_;
    std::optional<std::string> fileName_;
    std::string message_;  // what() of a named failure
};

#define VCL_DECLARE_EXCEPTION(Name, Base)                                                        \
    class Name : public Base {                                                                   \
      public:                                                                                    \
        explicit Name(const std::string& reason) : Base(reason) {}                               \
        Name(const std::string& reason, const std::string& fileName) : Base(reason, fileName) {} \
    }

VCL_DECLARE_EXCEPTION(EOutOfMemory, Exception);       // an allocation the toolkit could not make
VCL_DECLARE_EXCEPTION(EInvalidGraphic, Exception);    // a picture that cannot be read or made
VCL_DECLARE_EXCEPTION(EInvalidCast, Exception);       // a checked class conversion that failed
VCL_DECLARE_EXCEPTION(EInvalidOperation, Exception);  // a call that the object's state forbids
VCL_DECLARE_EXCEPTION(EComponentError, Exception);    // component model misuse
VCL_DECLARE_EXCEPTION(EPackageError, Exception);      // a package that cannot be loaded or used
VCL_DECLARE_EXCEPTION(EStreamError, Exception);       // base of the stream failures
VCL_DECLARE_EXCEPTION(EReadError, EStreamError);      // fewer bytes than required could be read
VCL_DECLARE_EXCEPTION(EWriteError, EStreamError);     // fewer bytes than required could be written
VCL_DECLARE_EXCEPTION(EFOpenError, EStreamError);     // a file that could not be opened
VCL_DECLARE_EXCEPTION(EFCreateError, EStreamError);   // a file that could not be created

#undef VCL_DECLARE_EXCEPTION

}  // namespace vcl
