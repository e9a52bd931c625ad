// A package's resource module read in this process: it is data, so opening it runs nothing (a
// shared object with constructors included) and its resources come from its sections by name.
#include "vcl/resource_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "package_paths.h"
#include "temp_folder.h"

namespace packages_test {
namespace {

// Copies by length, so zero bytes are kept and count in the comparison.
std::string Text(std::span<const std::uint8_t> bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(ResourceModule, SharedObjectIsReadAsDataAndItsSectionsAreItsResources) {
    const fixtures::TempFolder dir;
    // The package file itself is never created; the lookup needs only its path, to which ".res" is
    // added.
    const auto package = dir.Path() / "mine.so";
    const std::string resources = package.string() + ".res";
    std::filesystem::copy_file(kResourceModule, resources);
    {
        // Held in an inner block so that the module is released before the check for the ".ran"
        // file. Code run at unloading would otherwise come too late to be noticed.
        const auto module = vcl::TResourceModule::FindFor(package);
        ASSERT_TRUE(module.has_value());
        EXPECT_EQ(module->FileName(), resources);
        EXPECT_EQ(Text(module->Data()), ReadBytes(resources));
        const auto greeting = module->Resource(".vcl.resource.greeting");
        ASSERT_TRUE(greeting.has_value());
        // The text has 24 characters, and the length of 25 takes in the zero byte that ends it in
        // the section.
        EXPECT_EQ(Text(*greeting), std::string("hello from the resources", 25));
        const auto names = module->ResourceNames();
        // An ordinary section is listed too, so the names are not limited to those starting with
        // ".vcl.resource".
        EXPECT_NE(std::find(names.begin(), names.end(), ".dynsym"), names.end());
        EXPECT_FALSE(module->Resource(".bss").has_value());  // holds no bytes in the file
        EXPECT_FALSE(module->Resource("no such resource").has_value());
    }
    // Neither its constructor nor its destructor ran.
    EXPECT_FALSE(std::filesystem::exists(resources + ".ran")) << ReadBytes(resources + ".ran");
}

TEST(ResourceModule, OtherFilesAreTheirBytesWithoutNamesAndOnlyRegularFilesCount) {
    const fixtures::TempFolder dir;
    const auto package = dir.Path() / "mine.so";
    // Three contents without usable sections. The last starts with 7 bytes of a valid ELF
    // identification followed by 100 bytes of 0xff, so reading the header fields as offsets would
    // lead far outside its 107 bytes. The literal is split after \x7f because the E would be taken
    // as another hex digit.
    const struct {
        std::string name;
        std::string bytes;
    } rows[] = {
        {"plain", "plain resource bytes"},
        {"empty", ""},
        {"broken ELF", std::string("\x7f"
                                   "ELF\x02\x01\x01",
                                   7) +
                           std::string(100, '\xff')},
    };
    for (const auto& row : rows) {
        // Each round rewrites the same file. The module of the round before has already been
        // released, as it lives only inside the loop body.
        dir.Write("mine.so.res", row.bytes);
        const auto module = vcl::TResourceModule::FindFor(package);
        // An empty file still counts as a resource module: it has a value, with no bytes in it.
        ASSERT_TRUE(module.has_value()) << row.name;
        EXPECT_EQ(Text(module->Data()), row.bytes) << row.name;
        EXPECT_TRUE(module->ResourceNames().empty()) << row.name;
    }
    std::filesystem::remove(package.string() + ".res");
    EXPECT_FALSE(vcl::TResourceModule::FindFor(package).has_value());
    // A directory of the right name exists but is not a regular file, so the result is the same as
    // for no file at all.
    std::filesystem::create_directory(package.string() + ".res");
    EXPECT_FALSE(vcl::TResourceModule::FindFor(package).has_value());
}

TEST(ResourceModule, MovingKeepsOneMappingReleasedOnce) {
    const fixtures::TempFolder dir;
    const auto package = dir.Path() / "mine.so";
    dir.Write("mine.so.res", "bytes to keep");
    auto first = vcl::TResourceModule::FindFor(package);
    ASSERT_TRUE(first.has_value());
    // Moves the module out of the optional, which still has a value afterwards; the next line
    // reads that emptied module.
    vcl::TResourceModule second = std::move(*first);
    EXPECT_TRUE(first->Data().empty());
    EXPECT_EQ(Text(second.Data()), "bytes to keep");
    // After a second move only the third object holds the bytes. All three are destroyed at the
    // end of the test, and the two emptied ones must then leave the mapping alone.
    vcl::TResourceModule third = std::move(second);
    EXPECT_EQ(Text(third.Data()), "bytes to keep");
}

}  // namespace
}  // namespace packages_test
