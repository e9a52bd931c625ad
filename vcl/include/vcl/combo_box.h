#pragma once
// TComboBox: a drop-down list of items. The item list is an ordinary string list that takes
// items at any time, whether or not the box has a parent.
// Defaults: 145 by 21 pixels, colour clWindow, no items, none selected (ItemIndex -1).
#include "vcl/string_list.h"
#include "vcl/win_control.h"

namespace vcl {

class TComboBox : public TWinControl {
    VCL_DECLARE_CLASS(TComboBox, TWinControl)
  public:
    static constexpr int kDefaultWidth = 145;
    static constexpr int kDefaultHeight = 21;

    explicit TComboBox(TComponent* owner);

    TStringList& Items() noexcept { return items_; }
    const TStringList& Items() const noexcept { return items_; }

    // The selected item's index, or -1 for none; -1 also once the list has shrunk below it.
    int ItemIndex() const noexcept;
    // -1 selects nothing; any other value outside the items raises EInvalidOperation.
    void SetItemIndex(int index);

  private:
    TStringList items_;
    int itemIndex_ = -1;
};

}  // namespace vcl
