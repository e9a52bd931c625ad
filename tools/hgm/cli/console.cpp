/*
 * Shares standard error between error messages and one progress line that is rewritten in place.
 * The writes and the progressShown flag are kept under one mutex, so lines from different threads
 * don't interleave.
 */
#include "cli/console.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "text/file_names.h"

namespace hgm::cli {
namespace {

std::mutex& ConsoleMutex() {
    static std::mutex mutex;
    return mutex;
}
bool progressShown = false;

// The caller must already hold ConsoleMutex, which one thread can't lock twice.
void ClearProgressLocked() {
    if (progressShown) {
        // Goes back to the first column and erases to the end of the line.
        std::fputs("\r\033[K", stderr);
        progressShown = false;
    }
}

}  // namespace

void PrintError(const std::string& text) {
    const std::lock_guard lock(ConsoleMutex());
    ClearProgressLocked();
    // Messages carry file names, which may hold control characters.
    std::fprintf(stderr, "hgm: %s\n", TextName(text).c_str());
    std::fflush(stderr);
}

void ShowProgress(const std::string& text) {
    static const bool isTerminal = ::isatty(STDERR_FILENO) == 1;
    if (!isTerminal) return;
    const std::lock_guard lock(ConsoleMutex());
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    progressShown = true;
}

void EndProgress() {
    const std::lock_guard lock(ConsoleMutex());
    ClearProgressLocked();
    std::fflush(stderr);
}

}  // namespace hgm::cli
