/*
 * Defines the panel class and gives new panels a default size.
 */
#include "vcl/panel.h"

namespace vcl {

VCL_DEFINE_CLASS(vcl::TPanel, "ExtControls", "Caption", "Color", "Visible")

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
}

}  // namespace vcl
