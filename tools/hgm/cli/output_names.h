#pragma once
// OutputNamer: folder names for the per-image outputs of a report, derived from each image's
// file name. A derived name is one plain path component (letters, digits, '-', '_', '.', never
// starting with '.'), so it cannot leave the output folder; names that collide within a batch,
// ignoring case, get "-2", "-3", ... appended.
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hgm::cli {

// The safe form of the file name of `path` without its extension ("image" when nothing is left,
// "stdin" for standard input, "-").
std::string SafeBaseName(std::string_view path);

class OutputNamer {
  public:
    // Names that must never be handed out (compared ignoring case), such as the page's own.
    explicit OutputNamer(std::initializer_list<std::string_view> reserved = {});
    // Marks `name` as taken, as an entry that is already there.
    void Take(std::string_view name);
    // A name for `path` that no earlier claim has; `wanted`, when given, receives the name it
    // would have had without the others.
    std::string Claim(std::string_view path, std::string* wanted = nullptr);

  private:
    std::set<std::string> used_;  // lower case
};

// One folder name for each image of a batch, in order, reserving `reserved` and every entry of
// `root` that is not a folder (a file there would stop the image's folder being made). When a
// name had to change, a note on standard error says where that image's outputs go (unless `quiet`).
std::vector<std::string> ImageFolderNames(const std::vector<std::string>& images,
                                          std::initializer_list<std::string_view> reserved,
                                          const std::string& root, bool quiet);

}  // namespace hgm::cli
