/*
 * Reads a whole file into a string; a file that cannot be opened gives an empty one.
 */
#include "package_paths.h"

#include <fstream>
#include <iterator>

namespace packages_test {

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace packages_test
