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

HGM_EXPORT void HgmMakeGradation(hgm::THistoGram* self, vcl::TBitmap* bmp, vcl::TColor startColor,
                                 vcl::TColor endColor,
                                 std::uint8_t style) __asm__("HGM.THistoGram.MakeGradation");
void HgmMakeGradation(hgm::THistoGram* self, vcl::TBitmap* bmp, vcl::TColor startColor,
                      vcl::TColor endColor, std::uint8_t style) {
    self->MakeGradation(*bmp, startColor, endColor, static_cast<hgm::TNewGradStyle>(style));
}

HGM_EXPORT void HgmGetBMPInfo(hgm::THistoGram* self, const vcl::TBitmap* bmp,
                              vcl::TBitmap* paletteBmp, std::string* paletteText,
                              std::string* pixelText, std::string* byteText,
                              std::string* bitText) __asm__("HGM.THistoGram.GetBMPInfo");
void HgmGetBMPInfo(hgm::THistoGram* self, const vcl::TBitmap* bmp, vcl::TBitmap* paletteBmp,
                   std::string* paletteText, std::string* pixelText, std::string* byteText,
                   std::string* bitText) {
    self->GetBMPInfo(*bmp, *paletteBmp, *paletteText, *pixelText, *byteText, *bitText);
}

HGM_EXPORT void HgmGetHistoGram(hgm::THistoGram* self, const vcl::TBitmap* bmp,
                                std::int32_t* redCount, std::int32_t* greenCount,
                                std::int32_t* blueCount, std::int32_t* brightCount,
                                vcl::TBitmap* redBmp, vcl::TBitmap* greenBmp, vcl::TBitmap* blueBmp,
                                vcl::TBitmap* brightBmp) noexcept
    __asm__("HGM.THistoGram.GetHistoGram");
void HgmGetHistoGram(hgm::THistoGram* self, const vcl::TBitmap* bmp, std::int32_t* redCount,
                     std::int32_t* greenCount, std::int32_t* blueCount, std::int32_t* brightCount,
                     vcl::TBitmap* redBmp, vcl::TBitmap* greenBmp, vcl::TBitmap* blueBmp,
                     vcl::TBitmap* brightBmp) noexcept {
    CountsView red(redCount), green(greenCount), blue(blueCount), bright(brightCount);
    self->GetHistoGram(*bmp, red.Array(), green.Array(), blue.Array(), bright.Array(), *redBmp,
                       *greenBmp, *blueBmp, *brightBmp);
}

HGM_EXPORT std::int32_t HgmGetRGBCount(hgm::THistoGram* self, const vcl::TBitmap* bmp) __asm__(
    "HGM.THistoGram.GetRGBCount");
std::int32_t HgmGetRGBCount(hgm::THistoGram* self, const vcl::TBitmap* bmp) {
    return self->GetRGBCount(*bmp);
}

HGM_EXPORT vcl::TComponent* HgmControlCreate(vcl::TComponent* owner) __asm__(
    "HGM.THistoGramControl.Create");
vcl::TComponent* HgmControlCreate(vcl::TComponent* owner) {
    return hgm::THistoGramControlClass().Create(owner);
}

HGM_EXPORT void HgmControlDestroy(vcl::TComponent* control) __asm__(
    "HGM.THistoGramControl.Destroy");
void HgmControlDestroy(vcl::TComponent* control) {
    // Only the class's own instances: anything else would be freed through the wrong entry.
    if (control != nullptr) vcl::CheckedCast<hgm::THistoGramControl>(control);
    vcl::Free(control);
}

}  // extern "C"
