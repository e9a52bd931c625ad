// THistoGram's methods forward to the unit's analyses; the instance holds nothing they use.
#include "hgm/histogram.h"

#include "hgm/bmp_info.h"
#include "hgm/gradation.h"
#include "hgm/rgb_count.h"

namespace hgm {

// Defines the class under unit "HGM" and passes bitmaps, counts and texts on by reference, so
// results land directly in the caller's objects.
VCL_DEFINE_CLASS(hgm::THistoGram, "HGM")

void THistoGram::MakeGradation(vcl::TBitmap& Bmp, vcl::TColor StartColor, vcl::TColor EndColor,
                               TNewGradStyle Style) {
    // The hgm:: qualifier is needed here and in the methods below: an unqualified name would find
    // the member itself and recurse without end.
    hgm::MakeGradation(Bmp, StartColor, EndColor, Style);
}

void THistoGram::GetHistoGram(const vcl::TBitmap& Bmp, TChannelCounts& RedCount,
                              TChannelCounts& GreenCount, TChannelCounts& BlueCount,
                              TChannelCounts& BrightCount, vcl::TBitmap& RedBmp,
                              vcl::TBitmap& GreenBmp, vcl::TBitmap& BlueBmp,
                              vcl::TBitmap& BrightBmp) noexcept {
    // The four count arrays share one type, as do the four charts, so a swapped pair would still
    // compile; keep the order red, green, blue, brightness.
    hgm::GetHistoGram(Bmp, RedCount, GreenCount, BlueCount, BrightCount, RedBmp, GreenBmp, BlueBmp,
                      BrightBmp);
}

void THistoGram::GetBMPInfo(const vcl::TBitmap& Bmp, vcl::TBitmap& PaletteBmp,
                            std::string& PaletteText, std::string& PixelText, std::string& ByteText,
                            std::string& BitText) {
    hgm::GetBMPInfo(Bmp, PaletteBmp, PaletteText, PixelText, ByteText, BitText);
}

std::int32_t THistoGram::GetRGBCount(const vcl::TBitmap& Bmp) {
    return hgm::GetRGBCount(Bmp);
}

}  // namespace hgm
