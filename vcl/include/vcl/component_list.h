#pragma once
// TComponentList: the pointers an owner or a parent holds, in arrival order, indexed from 0.
//
// Removal is cheap at either end and next to the previous removal, which is how teardown and
// bulk deletion go (a form freeing a hundred thousand placed controls stays linear): the front
// is dropped by moving a start offset, and the search for a pointer starts where the last one
// was found and works outward.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vcl {

template <class T>
class TComponentList {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t Size() const noexcept { return items_.size() - head_; }
    bool Empty() const noexcept { return Size() == 0; }
    T* operator[](std::size_t index) const noexcept { return items_[head_ + index]; }
    T*& Slot(std::size_t index) noexcept { return items_[head_ + index]; }

    // May raise bad_alloc; the list is then unchanged.
    void Append(T* item) {
        if (head_ > 0 && items_.size() == items_.capacity()) Compact();
        items_.push_back(item);
    }

    // The index of `item`, or npos.
    std::size_t Find(const T* item) const noexcept {
        const std::size_t size = Size();
        if (size == 0) return npos;
        const std::size_t hint = std::min(hint_, size - 1);
        const std::size_t reach = std::max(hint, size - 1 - hint);
        for (std::size_t d = 0; d <= reach; ++d) {
            if (hint + d < size && (*this)[hint + d] == item) return hint_ = hint + d;
            if (d > 0 && d <= hint && (*this)[hint - d] == item) return hint_ = hint - d;
        }
        return npos;
    }

    void Erase(std::size_t index) noexcept {
        if (index == 0) {
            items_[head_++] = nullptr;
            if (head_ == items_.size()) Clear();
        } else {
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(head_ + index));
        }
    }

    // The one teardown of an owner's or a parent's entries: each in order, its slot cleared
    // before `detach(item)` runs and before it is deleted, re-reading the size, since a
    // destructor may free a sibling (its slot turns null, and it is skipped) or add an entry
    // (torn down in turn). `detach` returns false for an entry already being destroyed, which is
    // then not deleted again. The list is empty afterwards.
    template <class Detach>
    void DestroyEach(Detach detach) noexcept {
        for (std::size_t i = 0; i < Size(); ++i) {
            T* const item = std::exchange(Slot(i), nullptr);
            if (item != nullptr && detach(item)) delete item;
        }
        Clear();
    }

    void Clear() noexcept {
        items_.clear();
        head_ = 0;
        hint_ = 0;
    }

  private:
    void Compact() noexcept {
        items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
        hint_ = 0;
    }

    std::vector<T*> items_;
    std::size_t head_ = 0;  // entries before it are gone
    mutable std::size_t hint_ = 0;
};

}  // namespace vcl
