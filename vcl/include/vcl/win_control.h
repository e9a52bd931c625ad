#pragma once
// TWinControl: a control that holds child controls, in the order they were given it as parent.
//
// Layout: after a child is placed in it and after its own size changes, a window control calls
// ArrangeChildren, the hook in which a class places its children. The toolkit's own window
// controls leave their children where they are.
//
// Destroying a window control frees the child controls it still holds (by index, first placed
// first), as a window takes its child windows with it; each one also leaves its owner's list.
// A child whose destruction has already begun (it owns this control, directly or through its
// own children, and is freeing it) is let go, not freed a second time.
#include "vcl/component_list.h"
#include "vcl/control.h"

namespace vcl {

class TWinControl : public TControl {
    VCL_DECLARE_CLASS(TWinControl, TControl)
  public:
    explicit TWinControl(TComponent* owner);
    ~TWinControl() override;

    int ControlCount() const noexcept { return static_cast<int>(controls_.Size()); }
    // The child control at `index` (0 = first placed); EComponentError when out of range.
    // While this control is destroyed a freed slot reads as null.
    TControl* Controls(int index) const;
    // True when `control` lies inside this one, directly or deeper.
    bool ContainsControl(const TControl* control) const noexcept;

  protected:
    // Places the children; called after a child arrived and after this control was resized,
    // never while it is destroyed. The default does nothing.
    virtual void ArrangeChildren() {}
    void Resized() override;

  private:
    friend class TControl;
    void RemoveControl(TControl& control) noexcept;
    void Arrange();

    TComponentList<TControl> controls_;
    bool tearingDown_ = false;
    bool arranging_ = false;
};

}  // namespace vcl
