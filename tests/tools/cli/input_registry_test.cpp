// The run's inputs by device and inode: every name that would replace one of them is caught.
#include "cli/input_registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace hgm::cli {
namespace {

namespace fs = std::filesystem;

TEST(InputRegistry, AnOutputIsAnInputByAnyNameThatReachesTheSameFile) {
    const fixtures::TempFolder folder("inputs");
    const fs::path& dir = folder.Path();
    std::ofstream(dir / "picture.bmp") << "input";
    std::ofstream(dir / "other.bmp") << "other";
    fs::create_directory(dir / "sub");
    fs::create_symlink(dir / "picture.bmp", dir / "link.bmp");
    fs::create_hard_link(dir / "picture.bmp", dir / "hard.bmp");
    fs::create_symlink(dir / "other.bmp", dir / "link-to-other.bmp");
    const auto cwd = fs::current_path();
    fs::current_path(dir / "sub");

    struct Row {
        std::string input;  // as named on the command line
        std::string output;
        bool isInput;
    };
    const Row rows[] = {
        {"../picture.bmp", "../picture.bmp", true},
        {"../picture.bmp", (dir / "picture.bmp").string(), true},  // another spelling
        {"../picture.bmp", "./../sub/../picture.bmp", true},       // and another
        {"../picture.bmp", "../link.bmp", true},                   // a link to it
        {"../picture.bmp", "../hard.bmp", true},                   // another link of it
        {"../link.bmp", "../picture.bmp", true},                   // read through a link
        {"../picture.bmp", "../other.bmp", false},
        {"../picture.bmp", "../link-to-other.bmp", false},
        {"../picture.bmp", "../new.bmp", false},      // nothing there yet
        {"../missing.bmp", "../missing.bmp", false},  // no input to lose
    };
    for (const Row& row : rows) {
        InputRegistry registry;
        registry.Add(row.input);
        EXPECT_EQ(registry.IsInput(row.output), row.isInput) << row.input << " -> " << row.output;
    }

    InputRegistry byDescriptor;
    const int fd = ::open("../hard.bmp", O_RDONLY);
    ASSERT_GE(fd, 0);
    byDescriptor.Add(fd);
    ::close(fd);
    EXPECT_TRUE(byDescriptor.IsInput("../link.bmp")) << "standard input redirected from a file";
    EXPECT_FALSE(byDescriptor.IsInput("../other.bmp"));

    fs::current_path(cwd);
}

}  // namespace
}  // namespace hgm::cli
