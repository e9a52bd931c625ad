// The unit HGM's exports, under the names a host looks them up by. Each is a plain C entry so
// that a host holding only the package file can reach it with dlsym; the C signatures are listed
// in README.md. Data exports are constant pointers to the toolkit's own records.
#include <algorithm>
#include <cstdint>
#include <string>

#include "hgm/histogram.h"
#include "hgm/histogram_control.h"
#include "hgm/register.h"
#include "hgm/type_info.h"

#define HGM_EXPORT __attribute__((visibility("default")))

namespace {

// The entry takes each channel as 256 counts by pointer; the method takes the unit's array type.
// Copying in and out keeps the method's rules: what it has not touched stays as the caller had it.
class CountsView {
  public:
    explicit CountsView(std::int32_t* counts) : counts_(counts) {
        std::copy_n(counts_, local_.size(), local_.begin());
    }
    ~CountsView() { std::copy(local_.begin(), local_.end(), counts_); }
    CountsView(const CountsView&) = delete;
    CountsView& operator=(const CountsView&) = delete;
    hgm::TChannelCounts& Array() { return local_; }

  private:
    std::int32_t* counts_;
    hgm::TChannelCounts local_;
};

}  // namespace

extern "C" {

// Both sections of HGM are empty: the unit sets up nothing at load and releases nothing.
HGM_EXPORT void HgmInitialization() __asm__("HGM.HGM");
HGM_EXPORT void HgmFinalization() __asm__("HGM.Finalization");
HGM_EXPORT void HgmRegister() __asm__("HGM.Register");
void HgmInitialization() {}
void HgmFinalization() {}

void HgmRegister() {
    hgm::Register();
}

HGM_EXPORT extern const vcl::TEnumTypeInfo* const HgmGradStyleInfo __asm__("HGM.TNewGradStyle");
const vcl::TEnumTypeInfo* const HgmGradStyleInfo = &hgm::TNewGradStyleTypeInfo();

// One name, two exports: the class object is the default version of the name, its type
// information the version VCLTYPEINFO (see the version script).
HGM_EXPORT extern const vcl::TClass* const HgmHistoGramClass __asm__("HGM.THistoGram");
const vcl::TClass* const HgmHistoGramClass = &hgm::THistoGramClass();
HGM_EXPORT extern const vcl::TClassTypeInfo* const HgmHistoGramInfo;
const vcl::TClassTypeInfo* const HgmHistoGramInfo = &hgm::THistoGramClass().TypeInfo();
__asm__(".symver HgmHistoGramInfo, HGM.THistoGram@VCLTYPEINFO");

HGM_EXPORT extern const vcl::TClass* const HgmControlClass __asm__("HGM.THistoGramControl");
const vcl::TClass* const HgmControlClass = &hgm::THistoGramControlClass();
HGM_EXPORT extern const vcl::TClassTypeInfo* const HgmControlInfo;
const vcl::TClassTypeInfo* const HgmControlInfo = &hgm::THistoGramControlClass().TypeInfo();
__asm__(".symver HgmControlInfo, HGM.THistoGramControl@VCLTYPEINFO");

HGM_EXPORT void HgmMakeGradation(hgm::THistoGram* Self, vcl::TBitmap* Bmp, vcl::TColor StartColor,
                                 vcl::TColor EndColor,
                                 std::uint8_t Style) __asm__("HGM.THistoGram.MakeGradation");
void HgmMakeGradation(hgm::THistoGram* Self, vcl::TBitmap* Bmp, vcl::TColor StartColor,
                      vcl::TColor EndColor, std::uint8_t Style) {
    Self->MakeGradation(*Bmp, StartColor, EndColor, static_cast<hgm::TNewGradStyle>(Style));
}

HGM_EXPORT void HgmGetBMPInfo(hgm::THistoGram* Self, const vcl::TBitmap* Bmp,
                              vcl::TBitmap* PaletteBmp, std::string* PaletteText,
                              std::string* PixelText, std::string* ByteText,
                              std::string* BitText) __asm__("HGM.THistoGram.GetBMPInfo");
void HgmGetBMPInfo(hgm::THistoGram* Self, const vcl::TBitmap* Bmp, vcl::TBitmap* PaletteBmp,
                   std::string* PaletteText, std::string* PixelText, std::string* ByteText,
                   std::string* BitText) {
    Self->GetBMPInfo(*Bmp, *PaletteBmp, *PaletteText, *PixelText, *ByteText, *BitText);
}

HGM_EXPORT void HgmGetHistoGram(hgm::THistoGram* Self, const vcl::TBitmap* Bmp,
                                std::int32_t* RedCount, std::int32_t* GreenCount,
                                std::int32_t* BlueCount, std::int32_t* BrightCount,
                                vcl::TBitmap* RedBmp, vcl::TBitmap* GreenBmp, vcl::TBitmap* BlueBmp,
                                vcl::TBitmap* BrightBmp) noexcept
    __asm__("HGM.THistoGram.GetHistoGram");
void HgmGetHistoGram(hgm::THistoGram* Self, const vcl::TBitmap* Bmp, std::int32_t* RedCount,
                     std::int32_t* GreenCount, std::int32_t* BlueCount, std::int32_t* BrightCount,
                     vcl::TBitmap* RedBmp, vcl::TBitmap* GreenBmp, vcl::TBitmap* BlueBmp,
                     vcl::TBitmap* BrightBmp) noexcept {
    CountsView red(RedCount), green(GreenCount), blue(BlueCount), bright(BrightCount);
    Self->GetHistoGram(*Bmp, red.Array(), green.Array(), blue.Array(), bright.Array(), *RedBmp,
                       *GreenBmp, *BlueBmp, *BrightBmp);
}

HGM_EXPORT std::int32_t HgmGetRGBCount(hgm::THistoGram* Self, const vcl::TBitmap* Bmp) __asm__(
    "HGM.THistoGram.GetRGBCount");
std::int32_t HgmGetRGBCount(hgm::THistoGram* Self, const vcl::TBitmap* Bmp) {
    return Self->GetRGBCount(*Bmp);
}

HGM_EXPORT vcl::TComponent* HgmControlCreate(vcl::TComponent* AOwner) __asm__(
    "HGM.THistoGramControl.Create");
vcl::TComponent* HgmControlCreate(vcl::TComponent* AOwner) {
    return hgm::THistoGramControlClass().Create(AOwner);
}

HGM_EXPORT void HgmControlDestroy(vcl::TComponent* Control) __asm__(
    "HGM.THistoGramControl.Destroy");
void HgmControlDestroy(vcl::TComponent* Control) {
    // Only the class's own instances: anything else would be freed through the wrong entry.
    if (Control != nullptr) vcl::CheckedCast<hgm::THistoGramControl>(Control);
    vcl::Free(Control);
}

}  // extern "C"
