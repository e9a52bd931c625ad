/*
 * A list of strings addressed by int index, in which the accessing and changing methods share one
 * range check that throws before anything is touched.
 */
#include "vcl/string_list.h"

#include <algorithm>
#include <utility>

#include "vcl/exception.h"

namespace vcl {

// The limit is a parameter because inserting allows one position more than reading.
void TStringList::CheckIndex(int index, std::size_t limit) const {
    if (index < 0 || static_cast<std::size_t>(index) >= limit) {
        throw EInvalidOperation("list index " + std::to_string(index) + " is out of range: the " +
                                "list holds " + std::to_string(items_.size()) + " item(s)");
    }
}

const std::string& TStringList::Strings(int index) const {
    CheckIndex(index, items_.size());
    return items_[static_cast<std::size_t>(index)];
}

int TStringList::Add(std::string item) {
    items_.push_back(std::move(item));
    return static_cast<int>(items_.size()) - 1;
}

void TStringList::Insert(int index, std::string item) {
    // An index equal to the size is valid here and appends.
    CheckIndex(index, items_.size() + 1);
    items_.insert(items_.begin() + index, std::move(item));
}

void TStringList::Delete(int index) {
    CheckIndex(index, items_.size());
    items_.erase(items_.begin() + index);
}

// Returns the first exact, case-sensitive match, or -1.
int TStringList::IndexOf(std::string_view item) const noexcept {
    const auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

}  // namespace vcl
