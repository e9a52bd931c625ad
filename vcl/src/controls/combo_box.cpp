/*
 * Keeps a selected index beside the item list and checks it on reading as well as on setting,
 * because the list can shrink in between.
 */
#include "vcl/combo_box.h"

#include <string>

namespace vcl {

VCL_DEFINE_CLASS(vcl::TComboBox, "StdControls", "Color", "ItemIndex", "Items", "Visible")

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
    SetColor(clWindow);
}

int TComboBox::ItemIndex() const noexcept {
    // With index 4 stored and three items left this gives -1, but the 4 stays stored.
    return itemIndex_ < items_.Count() ? itemIndex_ : -1;
}

void TComboBox::SetItemIndex(int index) {
    if (index < -1 || index >= items_.Count()) {
        throw EInvalidOperation("item index " + std::to_string(index) + " is out of range: the " +
                                "combo box holds " + std::to_string(items_.Count()) +
                                " item(s); use -1 to select none");
    }
    itemIndex_ = index;
}

}  // namespace vcl
