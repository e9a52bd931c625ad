#pragma once
// TPanel: a plain window control with a caption, the usual container of other controls.
// Defaults: 185 by 41 pixels, colour clBtnFace, empty caption, visible.
#include <string>
#include <utility>

#include "vcl/win_control.h"

namespace vcl {

class TPanel : public TWinControl {
    VCL_DECLARE_CLASS(TPanel, TWinControl)
  public:
    static constexpr int kDefaultWidth = 185;
    static constexpr int kDefaultHeight = 41;

    explicit TPanel(TComponent* owner);

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string caption) { caption_ = std::move(caption); }

  private:
    std::string caption_;
};

}  // namespace vcl
