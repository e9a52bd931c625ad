#include "vcl/exception.h"

namespace vcl {

Exception::Exception(const std::string& reason) : std::runtime_error(reason), reason_(reason) {}

Exception::Exception(const std::string& reason, const std::string& fileName) : Exception(reason) {
    SetFileName(fileName);
}

void Exception::SetFileName(const std::string& fileName) {
    if (fileName_) return;
    fileName_ = fileName;
    message_ = fileName + ": " + reason_;
}

const char* Exception::what() const noexcept {
    return fileName_ ? message_.c_str() : reason_.c_str();
}

}  // namespace vcl
