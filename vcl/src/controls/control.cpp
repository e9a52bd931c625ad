// Controls: parent, bounds.
#include "vcl/control.h"

#include <algorithm>
#include <limits>

#include "components/component_description.h"
#include "vcl/win_control.h"

namespace vcl {

namespace {

// Signed overflow is undefined in C++, so the sum is made in 64 bits and held at the int limits:
// 2147483000 + 1000 gives 2147483647.
int SaturatingAdd(int a, int b) noexcept {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

}  // namespace

VCL_DEFINE_CLASS(vcl::TControl, "Controls", "Left", "Top", "Width", "Height")

TControl::TControl(TComponent* owner) : TComponent(owner) {}

// A parent that is tearing down has already set parent_ to null, so its list is not touched from
// here.
TControl::~TControl() {
    if (parent_ != nullptr) parent_->RemoveControl(*this);
}

TRect TControl::BoundsRect() const noexcept {
    return Rect(left_, top_, SaturatingAdd(left_, width_), SaturatingAdd(top_, height_));
}

// Everything that can refuse the move comes before the old parent is left. A null parent just
// takes the control out of its present one.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent != nullptr) {
        // The walk begins at the new parent itself, so it catches both a control placed inside
        // itself and one placed inside its own descendant.
        for (const TControl* p = parent; p != nullptr; p = p->parent_) {
            if (p == this) {
                throw EInvalidOperation(
                    DescribeComponent(*this) + " cannot be placed inside " +
                    (parent == this ? "itself"
                                    : "its own child control " + DescribeComponent(*parent)));
            }
        }
        if (parent->tearingDown_) {
            throw EInvalidOperation(DescribeComponent(*this) + " cannot be placed inside " +
                                    DescribeComponent(*parent) + " while that is being destroyed");
        }
        // Entered first, so that nothing has changed if that fails.
        parent->controls_.Append(this);
    }
    // RemoveControl sets parent_ to null, so the new parent must be stored after this call.
    if (parent_ != nullptr) parent_->RemoveControl(*this);
    parent_ = parent;
    if (parent != nullptr) parent->Arrange();
}

// Negative sizes count as 0. All four values are stored before Resized runs, so a layout started
// there sees the new bounds; a mere move does not call it.
void TControl::SetBounds(int left, int top, int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    const bool resized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (resized) Resized();
}

}  // namespace vcl
