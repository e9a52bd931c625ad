/*
 * Keeps a failure's reason apart from its file name, so that a handler further up can add the name
 * to an exception already thrown.
 */
#include "vcl/exception.h"

namespace vcl {

const char* FailureKindName(TFailureKind kind) noexcept {
    switch (kind) {
        case TFailureKind::FileSystem:
            return "file system";
        case TFailureKind::Truncated:
            return "truncated";
        case TFailureKind::Damaged:
            return "damaged";
        case TFailureKind::Unsupported:
            return "unsupported";
        case TFailureKind::OverLimit:
            return "over a limit";
        case TFailureKind::OutOfMemory:
            return "out of memory";
        case TFailureKind::Usage:
            return "usage";
    }
    return "?";
}

Exception::Exception(const std::string& reason, TFailureKind kind)
    : std::runtime_error(reason), reason_(reason), kind_(kind) {}

Exception::Exception(const std::string& reason, const std::string& fileName, TFailureKind kind)
    : Exception(reason, kind) {
    SetFileName(fileName);
}

void Exception::SetFileName(const std::string& fileName) {
    // The first name given stays; later calls change nothing.
    if (fileName_) return;
    fileName_ = fileName;
    // The reason "cannot read" for a.bmp gives "a.bmp: cannot read". Joining the text here leaves
    // what() nothing to allocate, so it can be noexcept.
    message_ = fileName + ": " + reason_;
}

const char* Exception::what() const noexcept {
    return fileName_ ? message_.c_str() : reason_.c_str();
}

}  // namespace vcl
