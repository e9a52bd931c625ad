/*
 * Defines the form class and places new forms at the origin.
 */
#include "vcl/form.h"

namespace vcl {

VCL_DEFINE_CLASS(vcl::TForm, "Forms", "Caption", "Color", "Visible")

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, kDefaultWidth, kDefaultHeight);
}

}  // namespace vcl
