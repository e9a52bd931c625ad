/*
 * Manages the tests' temporary files: the constructor makes a uniquely named folder, Write puts
 * bytes into it and returns the full path, and the destructor removes the folder with its
 * contents. ReadBytes loads a file unchanged, so that tests can write damaged copies; a file that
 * cannot be opened yields an empty string.
 */
#include "package_paths.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace packages_test {

ScratchDir::ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vcl-package-test-XXXXXX").string();
    // mkdtemp writes the unique letters over the XXXXXX in place, so pattern holds the real name
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDir::Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace packages_test
