/*
 * Sorts a command's words into option values and positional arguments in one pass of the
 * constructor, which throws at the first word it can't accept. Values are stored under an option's
 * long name, however it was spelt, so later lookups must ask for that name. Checking the number of
 * positional arguments is a separate call for the command to make afterwards.
 */
#include "cli/args.h"

#include <algorithm>
#include <vector>

#include "cli/usage_error.h"

namespace hgm::cli {

Args::Args(std::string command, const std::vector<OptionSpec>& options,
           const std::vector<std::string>& args)
    : command_(std::move(command)) {
    const std::vector<OptionSpec>& specs = options;
    auto record = [&](const OptionSpec& spec, std::string value) {
        // A repeating option is stored twice: the whole list for Values, and the latest value for
        // Value and Has. Given 1 and then 2, Values returns both and Value returns 2.
        if (spec.repeats) {
            repeated_[spec.longName].push_back(value);
            values_[spec.longName] = std::move(value);
            return;
        }
        // emplace leaves an existing entry alone and reports it, which is how a second use is
        // noticed, flags included.
        if (!values_.emplace(spec.longName, std::move(value)).second) {
            throw UsageError(command_, "option " + spec.longName + " given twice");
        }
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            positional_.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const bool isLong = word.rfind("--", 0) == 0;
        std::string name = word;
        std::optional<std::string> inlineValue;
        if (isLong) {
            if (const auto eq = word.find('='); eq != std::string::npos) {
                name = word.substr(0, eq);
                inlineValue = word.substr(eq + 1);
            }
        } else if (word.size() > 2) {
            name = word.substr(0, 2);  // "-j4" is "-j 4"
            inlineValue = word.substr(2);
        }
        const auto spec = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) {
            return isLong ? s.longName == name : (!s.shortName.empty() && s.shortName == name);
        });
        if (spec == specs.end()) {
            throw UsageError(command_, "unknown option " + word);
        }
        if (!spec->takesValue) {
            if (inlineValue) {
                throw UsageError(command_, "option " + spec->longName + " takes no value");
            }
            record(*spec, "");
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                throw UsageError(command_, "option " + name + " needs a value");
            }
            // The next word is taken whatever it looks like, so in "-o --" the dashes become the
            // value and don't end the options.
            inlineValue = args[++i];
        }
        record(*spec, *inlineValue);
    }
}

std::optional<std::string> Args::Value(const std::string& longName) const {
    const auto it = values_.find(longName);
    // Empty means not given; a flag, or "--name=", yields an empty string instead.
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> Args::Values(const std::string& longName) const {
    const auto it = repeated_.find(longName);
    if (it == repeated_.end()) return {};
    return it->second;
}

void Args::RequirePositional(std::size_t min, std::size_t max, const std::string& what) const {
    if (positional_.size() < min) {
        throw UsageError(command_, "missing " + what);
    }
    if (positional_.size() > max) {
        // With max 1 and the words a b c, positional_[1] names b, the first one too many.
        throw UsageError(command_, "unexpected argument " + positional_[max]);
    }
}

}  // namespace hgm::cli
