#pragma once
// The toolkit's exception hierarchy. Every failure the toolkit reports derives from Exception and
// carries a message a user can act on (what was wrong, and with which file where there is one).
#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

#define VCL_DECLARE_EXCEPTION(Name, Base)                            \
    class Name : public Base {                                       \
      public:                                                        \
        explicit Name(const std::string& message) : Base(message) {} \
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
