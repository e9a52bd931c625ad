// Feeds arbitrary bytes to the package file reader: the ELF sections, the dynamic symbols with
// their versions, the needed libraries and the description text. It must refuse with
// EPackageError or describe the file, never crash or read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_target.h"
#include "vcl/exception.h"
#include "vcl/package_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const vcl::TPackageFileInfo info =
            vcl::ReadPackageBytes(std::vector<std::uint8_t>(data, data + size), "fuzz.so");
        if (info.Description.Name().empty()) __builtin_trap();  // a description has a main unit
    } catch (const vcl::EPackageError&) {
    }
    return 0;
}
