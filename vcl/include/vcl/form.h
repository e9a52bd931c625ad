#pragma once
// TForm: a top-level window control, the usual owner of the components placed on it.
// Defaults: 640 by 480 pixels, colour clBtnFace, empty caption, no parent, visible.
#include <string>
#include <utility>

#include "vcl/win_control.h"

namespace vcl {

class TForm : public TWinControl {
    VCL_DECLARE_CLASS(TForm, TWinControl)
  public:
    static constexpr int kDefaultWidth = 640;
    static constexpr int kDefaultHeight = 480;

    explicit TForm(TComponent* owner);

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }

  private:
    std::string caption_;
};

}  // namespace vcl
