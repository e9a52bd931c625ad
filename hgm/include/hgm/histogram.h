#pragma once
// THistoGram: the analysis class. A plain panel (class "THistoGram", unit "HGM") that adds no
// fields and publishes nothing of its own; its four methods read nothing of the instance and
// forward to the unit's analyses, so any instance (even one on the stack) serves.
#include <cstdint>
#include <string>

#include "hgm/channel_histogram.h"
#include "hgm/grad_style.h"
#include "vcl/bitmap.h"
#include "vcl/color.h"
#include "vcl/panel.h"

namespace hgm {

class THistoGram : public vcl::TPanel {
    VCL_DECLARE_CLASS(THistoGram, vcl::TPanel)
  public:
    using TPanel::TPanel;

    // See MakeGradation in gradation.h.
    void MakeGradation(vcl::TBitmap& Bmp, vcl::TColor StartColor, vcl::TColor EndColor,
                       TNewGradStyle Style);
    // See GetHistoGram in channel_histogram.h.
    void GetHistoGram(const vcl::TBitmap& Bmp, TChannelCounts& RedCount, TChannelCounts& GreenCount,
                      TChannelCounts& BlueCount, TChannelCounts& BrightCount, vcl::TBitmap& RedBmp,
                      vcl::TBitmap& GreenBmp, vcl::TBitmap& BlueBmp,
                      vcl::TBitmap& BrightBmp) noexcept;
    // See GetBMPInfo in bmp_info.h.
    void GetBMPInfo(const vcl::TBitmap& Bmp, vcl::TBitmap& PaletteBmp, std::string& PaletteText,
                    std::string& PixelText, std::string& ByteText, std::string& BitText);
    // See GetRGBCount in rgb_count.h.
    std::int32_t GetRGBCount(const vcl::TBitmap& Bmp);
};

}  // namespace hgm
