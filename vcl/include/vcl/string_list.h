#pragma once
// TStringList: an ordered list of UTF-8 strings, as list controls hold their items.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

class TStringList {
  public:
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    bool Empty() const noexcept { return items_.empty(); }
    // The item at `index`; EInvalidOperation naming the index and the count when out of range.
    const std::string& Strings(int index) const;
    const std::string& operator[](int index) const { return Strings(index); }

    // Appends and returns the new item's index.
    int Add(std::string item);
    // Inserts before `index` (0..Count); EInvalidOperation otherwise.
    void Insert(int index, std::string item);
    void Delete(int index);
    void Clear() noexcept { items_.clear(); }
    // The index of the first item equal to `item` (exact bytes), or -1.
    int IndexOf(std::string_view item) const noexcept;

    auto begin() const noexcept { return items_.begin(); }
    auto end() const noexcept { return items_.end(); }
    friend bool operator==(const TStringList&, const TStringList&) = default;

  private:
    void CheckIndex(int index, std::size_t limit) const;

    std::vector<std::string> items_;
};

}  // namespace vcl
