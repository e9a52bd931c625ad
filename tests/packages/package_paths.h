/*
 * Turns path macros, which must be defined wherever this header is compiled, into string constants
 * for the tests, and declares a helper that returns a file's contents.
 */
#pragma once
// Paths of the built programs and packages the tests run.
#include <filesystem>
#include <string>

namespace packages_test {

// Being inline, these constants are one object each however many source files include the header.
inline const std::string kDesigner = VCL_DESIGNER;
inline const std::string kProbe = PACKAGE_PROBE;
inline const std::string kHgmPanel = HGMPANEL_FILE;
inline const std::string kHgmBasic = HGMBASIC_FILE;
inline const std::string kVcl30 = VCL30_FILE;
inline const std::string kResourceModule = RESOURCE_MODULE_FILE;
inline const std::string kNeedsOther = NEEDS_OTHER_FILE;
inline const std::string kNoEntries = NO_ENTRIES_FILE;
inline const std::string kFailingInit = FAILING_INIT_FILE;
inline const std::string kCrashAtLoad = CRASH_AT_LOAD_FILE;
inline const std::string kCrashAtRegister = CRASH_AT_REGISTER_FILE;
inline const std::string kCrashAtUnload = CRASH_AT_UNLOAD_FILE;
inline const std::string kExitAtLoad = EXIT_AT_LOAD_FILE;
inline const std::string kForeignClass = FOREIGN_CLASS_FILE;
inline const std::string kMalformedDir = MALFORMED_DIR;  // files the fuzzer found, one per fault

// The returned string is a copy that may hold zero bytes, so compare it by its size, not as a C
// string.
std::string ReadBytes(const std::filesystem::path& file);

}  // namespace packages_test
