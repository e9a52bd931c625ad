// Window controls: the list of child controls and the layout hook.
#include "vcl/win_control.h"

#include <algorithm>
#include <string>
#include <utility>

namespace vcl {

VCL_DEFINE_CLASS(vcl::TWinControl, "Controls")

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
    BeginDestruction();
    // From here on Arrange does nothing, SetParent refuses new children and RemoveControl clears
    // slots instead of moving them under the loop.
    tearingDown_ = true;
    controls_.DestroyEach([](TControl* child) {
        // With parent_ null, the child's destructor does not call RemoveControl on this
        // half-destroyed parent. The callback answers false for a child already being destroyed.
        child->parent_ = nullptr;
        return !child->BeingDestroyed();
    });
}

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount()) {
        throw EComponentError("control index " + std::to_string(index) +
                              " is out of range: " + ClassName() + " holds " +
                              std::to_string(ControlCount()) + " child control(s)");
    }
    return controls_[static_cast<std::size_t>(index)];
}

// The search starts at the control's parent, so a control does not contain itself, while children
// at any depth count. Null gives false.
bool TWinControl::ContainsControl(const TControl* control) const noexcept {
    for (const TControl* p = control != nullptr ? control->Parent() : nullptr; p != nullptr;
         p = p->Parent()) {
        if (p == this) return true;
    }
    return false;
}

// parent_ is cleared even when the control is not in the list. Callers that want another parent
// set it afterwards, as SetParent does.
void TWinControl::RemoveControl(TControl& control) noexcept {
    const std::size_t index = controls_.Find(&control);
    if (index != TComponentList<TControl>::npos) {
        if (tearingDown_) {
            controls_.Slot(index) = nullptr;
        } else {
            controls_.Erase(index);
        }
    }
    control.parent_ = nullptr;
}

void TWinControl::Resized() {
    Arrange();
}

void TWinControl::Arrange() {
    // Placing children resizes them, which must not come back here for the same control.
    if (tearingDown_ || arranging_) return;
    arranging_ = true;
    // The destructor lowers the flag even if ArrangeChildren throws; otherwise this control would
    // never arrange its children again.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{arranging_};
    ArrangeChildren();
}

}  // namespace vcl
