#pragma once
// TOutputNamer: folder names for the per-image outputs of a report, derived from each image's
// file name. A derived name is one plain path component (letters, digits, '-', '_', '.', never
// starting with '.'), so it cannot leave the output folder; names that collide within a batch,
// ignoring case, get "-2", "-3", ... appended.
#include <set>
#include <string>
#include <string_view>

namespace hgm::cli {

// The safe form of the file name of `path` without its extension ("image" when nothing is left).
std::string SafeBaseName(std::string_view path);

class TOutputNamer {
  public:
    // Names that must never be handed out (compared ignoring case), such as the page's own.
    explicit TOutputNamer(std::initializer_list<std::string_view> reserved = {});
    std::string Claim(std::string_view path);

  private:
    std::set<std::string> used_;  // lower case
};

}  // namespace hgm::cli
