#pragma once
// What the PNG reader and writer share: the state libpng's callbacks report into.
//
// libpng reports errors by longjmp, which must not cross a C++ frame holding objects with
// destructors. So every libpng call runs inside JumpGuarded (codecs/decoder_support.h) on
// png_jmpbuf, whose body keeps only trivial locals; callbacks catch C++ exceptions themselves
// and store them here before handing control back to libpng; the caller turns a failure into a
// C++ exception once libpng's frames are gone.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace vcl {

class TStream;

struct PngContext {
    static constexpr int kKeptWarnings = 4;

    TStream* stream = nullptr;
    std::exception_ptr streamError;  // a failure of the stream, passed on as it is
    char message[256] = {};          // libpng's reason (fixed storage: written inside callbacks)
    char warning[256] = {};          // the last warning: libpng often gives the detail there
    char warnings[kKeptWarnings][256] = {};  // the first warnings, for the sink
    int warningCount = 0;                    // all warnings, those not kept included
    bool endedEarly = false;                 // the failure is the file's end

    void SetMessage(const char* text) noexcept {
        if (text != message) std::snprintf(message, sizeof message, "%s", text ? text : "");
    }
    void AddWarning(const char* text) noexcept {
        std::snprintf(warning, sizeof warning, "%s", text ? text : "");
        if (warningCount < kKeptWarnings) {
            std::snprintf(warnings[warningCount], sizeof warnings[0], "%s", warning);
        }
        ++warningCount;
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

// libpng's error and warning handlers for a PngContext given as the error pointer.
inline void PngOnError(png_structp png, png_const_charp text) {
    static_cast<PngContext*>(png_get_error_ptr(png))->SetMessage(text);
    png_longjmp(png, 1);
}
inline void PngOnWarning(png_structp png, png_const_charp text) {
    static_cast<PngContext*>(png_get_error_ptr(png))->AddWarning(text);
}

}  // namespace vcl
