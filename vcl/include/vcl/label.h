#pragma once
// TLabel: a control that shows one line of text.
// Defaults: empty caption, sized to its text (AutoSize on), so 0 pixels wide and kLineHeight high.
// Sized to its text, a label is kCharWidth pixels wide per character (Unicode code point).
#include <string>

#include "vcl/control.h"

namespace vcl {

class TLabel : public TControl {
    VCL_DECLARE_CLASS(TLabel, TControl)
  public:
    static constexpr int kCharWidth = 6;
    static constexpr int kLineHeight = 13;

    explicit TLabel(TComponent* owner);

    const std::string& Caption() const noexcept { return caption_; }
    void SetCaption(std::string caption);
    bool AutoSize() const noexcept { return autoSize_; }
    // Turning it on sizes the label to its caption at once.
    void SetAutoSize(bool autoSize);

  private:
    void FitToCaption();

    std::string caption_;
    bool autoSize_ = true;
};

}  // namespace vcl
