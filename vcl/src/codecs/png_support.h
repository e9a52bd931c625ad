#pragma once
// What the PNG reader and writer share: the state libpng's callbacks report into, and the guard
// that turns libpng's longjmp into a plain "failed" result.
//
// libpng reports errors by longjmp, which must not cross a C++ frame holding objects with
// destructors. So every libpng call runs inside Guarded(), whose body keeps only trivial locals;
// callbacks catch C++ exceptions themselves and store them here before handing control back to
// libpng; the caller turns a failure into a C++ exception once libpng's frames are gone.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace vcl {

class TStream;

struct TPngContext {
    TStream* stream = nullptr;
    std::exception_ptr streamError;  // a failure of the stream, passed on as it is
    char message[256] = {};          // libpng's reason (fixed storage: written inside callbacks)
    char warning[256] = {};          // the last warning: libpng often gives the detail there

    void SetMessage(const char* text) noexcept {
        if (text != message) std::snprintf(message, sizeof message, "%s", text ? text : "");
    }
    // The reason for a failure, with the warning's detail when libpng's error is a summary such
    // as "Invalid IHDR data".
    std::string Reason() const {
        std::string reason = message[0] ? message : "damaged PNG data";
        if (warning[0] && std::strcmp(warning, message) != 0)
            reason += std::string(" (") + warning + ")";
        return reason;
    }
};

// libpng's error and warning handlers for a TPngContext given as the error pointer.
inline void PngOnError(png_structp png, png_const_charp text) {
    static_cast<TPngContext*>(png_get_error_ptr(png))->SetMessage(text);
    png_longjmp(png, 1);
}
inline void PngOnWarning(png_structp png, png_const_charp text) {
    auto* ctx = static_cast<TPngContext*>(png_get_error_ptr(png));
    std::snprintf(ctx->warning, sizeof ctx->warning, "%s", text ? text : "");
}

// Runs `body` (a callable whose frame holds only trivially destructible objects); false when
// libpng reported an error inside it. C++ exceptions from `body` pass through unchanged.
template <class Body>
bool PngGuarded(png_structp png, const Body& body) {
    if (setjmp(png_jmpbuf(png))) return false;
    body();
    return true;
}

}  // namespace vcl
