#pragma once
// Raising a failure the system reported: "WHAT: the system's text", carrying errno as the
// failure's SystemError() for callers that map it (a language binding's OSError).
#include <cstring>
#include <string>

#include "vcl/exception.h"

namespace vcl {

template <class E>
[[noreturn]] void RaiseSystemFailure(const std::string& what, int error,
                                     const std::string& fileName) {
    E failure(what + ": " + std::strerror(error), fileName);
    failure.SetSystemError(error);
    throw failure;
}

}  // namespace vcl
