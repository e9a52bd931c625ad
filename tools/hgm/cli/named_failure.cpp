/*
 * Turns whatever was thrown while working on one file into a vcl::Exception about it, the
 * exception_ptr overload rethrowing to recover the object before it uses the other one.
 */
#include "cli/named_failure.h"

#include <new>

namespace hgm::cli {

vcl::Exception NamedFailure(const std::string& path, const std::exception& error) {
    // Tested first: further down, a bad_alloc would pass on its what() text alone, without this
    // kind.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return vcl::Exception("not enough memory to process this image", path,
                              vcl::TFailureKind::OutOfMemory);
    }
    const auto* known = dynamic_cast<const vcl::Exception*>(&error);
    // The copy is a plain vcl::Exception, so a derived type is sliced off; RaiseNamed gives the
    // failure a type again.
    vcl::Exception named = known != nullptr ? *known : vcl::Exception(error.what());
    named.SetFileName(path);
    return named;
}

vcl::Exception NamedFailure(const std::string& path, const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return NamedFailure(path, e);
    } catch (...) {
        return vcl::Exception("unexpected failure", path);
    }
}

std::string FileErrorText(const std::string& path, const std::exception& error) {
    return NamedFailure(path, error).what();
}

}  // namespace hgm::cli
