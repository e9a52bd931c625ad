#pragma once
// Args: a hand-written parser for one command's arguments. Options are declared up front so that
// a misspelt one is refused instead of being taken for a file name.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hgm::cli {

struct OptionSpec {
    std::string longName;   // "--format"
    std::string shortName;  // "-o", or empty
    bool takesValue = false;
    bool repeats = false;  // may be given more than once (Values gives each, in order)
};

class Args {
  public:
    // Parses `args` (the words after the command name) for `command`. Accepts "-o DIR", "-oDIR",
    // "--format png", "--format=png", flags, and "--" before names that start with '-'. Raises
    // UsageError for an unknown option, a missing value, or an option given twice.
    Args(std::string command, const std::vector<OptionSpec>& options,
         const std::vector<std::string>& args);

    bool Has(const std::string& longName) const { return values_.count(longName) != 0; }
    std::optional<std::string> Value(const std::string& longName) const;
    // Every value of an option that repeats, in the order given.
    std::vector<std::string> Values(const std::string& longName) const;
    const std::vector<std::string>& Positional() const noexcept { return positional_; }
    const std::string& Command() const noexcept { return command_; }

    // Raises UsageError unless the number of positional arguments lies in [min, max].
    void RequirePositional(std::size_t min, std::size_t max, const std::string& what) const;

  private:
    std::string command_;
    std::map<std::string, std::string> values_;  // long name -> value ("" for flags)
    std::map<std::string, std::vector<std::string>> repeated_;
    std::vector<std::string> positional_;
};

}  // namespace hgm::cli
