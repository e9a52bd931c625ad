#pragma once
// A failure about one file as the tool reports it, "FILE: reason", naming the file the innermost
// layer named and keeping the failure's kind.
#include <exception>
#include <string>

#include "vcl/exception.h"

namespace hgm::cli {

// A failure about `path` as the toolkit's exception, naming the file a layer named (the innermost
// is right about it), else `path`; what() is "FILE: reason".
vcl::Exception NamedFailure(const std::string& path, const std::exception& error);
vcl::Exception NamedFailure(const std::string& path, const std::exception_ptr& error);

// Raises the failure again as an E that carries its file as NamedFailure names it, and its kind.
template <class E>
[[noreturn]] void RaiseNamed(const std::string& path, const std::exception& error) {
    throw vcl::Recast<E>(NamedFailure(path, error), path);
}

// NamedFailure's what(), "FILE: reason".
std::string FileErrorText(const std::string& path, const std::exception& error);

}  // namespace hgm::cli
