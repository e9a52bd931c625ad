#pragma once
// Messages on standard error, safe to call from worker threads. A progress line is shown only
// when standard error is a terminal, and an error message first clears it so the two never mix.
#include <string>

namespace hgm::cli {

// Prints "hgm: TEXT" and a newline, TEXT escaped as TextName does.
void PrintError(const std::string& text);
// Replaces the progress line (terminal only).
void ShowProgress(const std::string& text);
// Ends the progress line, if one is shown.
void EndProgress();

}  // namespace hgm::cli
