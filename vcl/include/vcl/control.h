#pragma once
// TControl: a component that has a place on the screen: a parent window control, a position and
// size in pixels relative to the parent, a background colour and a visibility flag.
//
// Defaults: no parent, at (0, 0), 0 by 0 pixels, colour clBtnFace, visible. Sizes below 0 are
// taken as 0. Setting a parent takes the control out of its old parent's list of child controls
// and appends it to the new one's; setting null only takes it out. A control destroyed leaves its
// parent's list.
#include "vcl/color.h"
#include "vcl/component.h"
#include "vcl/geometry.h"

namespace vcl {

class TWinControl;

// The face colour of panels, forms and buttons: a light grey.
inline constexpr TColor clBtnFace = 0xF0F0F0;
// The background of edit fields and lists.
inline constexpr TColor clWindow = clWhite;

class TControl : public TComponent {
    VCL_DECLARE_CLASS(TControl, TComponent)
  public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const noexcept { return parent_; }
    // EInvalidOperation when `parent` is this control or lies inside it.
    void SetParent(TWinControl* parent);

    int Left() const noexcept { return left_; }
    int Top() const noexcept { return top_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    // The rectangle in the parent's pixels (right and bottom exclusive), kept within int.
    TRect BoundsRect() const noexcept;
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    void SetBounds(int left, int top, int width, int height);

    TColor Color() const noexcept { return color_; }
    void SetColor(TColor color) noexcept { color_ = color; }
    bool Visible() const noexcept { return visible_; }
    void SetVisible(bool visible) noexcept { visible_ = visible; }

  protected:
    // Called after the size changed (not on a mere move).
    virtual void Resized() {}

  private:
    friend class TWinControl;

    TWinControl* parent_ = nullptr;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    TColor color_ = clBtnFace;
    bool visible_ = true;
};

}  // namespace vcl
