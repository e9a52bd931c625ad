// The unit HGM's exports, under the names a host looks them up by. Each is a plain C entry so
// that a host holding only the package file can reach it with dlsym; the C signatures are listed
// in README.md. Data exports are constant pointers to the toolkit's own records.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "hgm/histogram.h"
#include "hgm/histogram_control.h"
#include "hgm/register.h"
#include "hgm/type_info.h"
#include "vcl/exception.h"

#define HGM_EXPORT __attribute__((visibility("default")))

namespace {

// The entry takes each channel as 256 counts by pointer; the method takes the unit's array type.
// Each distinct array of the caller is copied in once and back out once, so the method's rules
// hold through the entry: what it does not touch stays as the caller had it, and one array given
// for two channels is one array to the method too, which then counts both channels into it.
class ChannelArrays {
  public:
    explicit ChannelArrays(const std::array<std::int32_t*, 4>& callers) : callers_(callers) {
        for (std::size_t channel = 0; channel < callers_.size(); ++channel) {
            std::size_t slot = 0;
            while (callers_[slot] != callers_[channel]) ++slot;  // the first channel with it
            slots_[channel] = slot;
            if (slot == channel)
                std::copy_n(callers_[channel], local_[slot].size(), local_[slot].begin());
        }
    }
    ~ChannelArrays() {
        for (std::size_t channel = 0; channel < callers_.size(); ++channel) {
            if (slots_[channel] == channel) {
                std::copy(local_[channel].begin(), local_[channel].end(), callers_[channel]);
            }
        }
    }
    ChannelArrays(const ChannelArrays&) = delete;
    ChannelArrays& operator=(const ChannelArrays&) = delete;
    hgm::TChannelCounts& operator[](std::size_t channel) { return local_[slots_[channel]]; }

  private:
    std::array<std::int32_t*, 4> callers_;
    std::array<std::size_t, 4> slots_{};
    std::array<hgm::TChannelCounts, 4> local_{};
};

// A null argument of an export that raises is refused before anything is touched, with the
// toolkit's exception naming the export and the parameter as packages/README.md lists them.
void Require(const void* argument, const char* entry, const char* parameter) {
    if (argument == nullptr) {
        throw vcl::EInvalidOperation(std::string("HGM.THistoGram.") + entry + ": " + parameter +
                                     " is null");
    }
}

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

HGM_EXPORT extern const vcl::TEnumTypeInfo* const kGradStyleInfo __asm__("HGM.TNewGradStyle");
const vcl::TEnumTypeInfo* const kGradStyleInfo = &hgm::TNewGradStyleTypeInfo();

// One name, two exports: the class object is the default version of the name, its type
// information the version VCLTYPEINFO (see the version script).
HGM_EXPORT extern const vcl::TClass* const kHistoGramClass __asm__("HGM.THistoGram");
const vcl::TClass* const kHistoGramClass = &hgm::THistoGramClass();
HGM_EXPORT extern const vcl::TClassTypeInfo* const kHistoGramTypeInfo;
const vcl::TClassTypeInfo* const kHistoGramTypeInfo = &hgm::THistoGramClass().TypeInfo();
__asm__(".symver kHistoGramTypeInfo, HGM.THistoGram@VCLTYPEINFO");

HGM_EXPORT extern const vcl::TClass* const kControlClass __asm__("HGM.THistoGramControl");
const vcl::TClass* const kControlClass = &hgm::THistoGramControlClass();
HGM_EXPORT extern const vcl::TClassTypeInfo* const kControlTypeInfo;
const vcl::TClassTypeInfo* const kControlTypeInfo = &hgm::THistoGramControlClass().TypeInfo();
__asm__(".symver kControlTypeInfo, HGM.THistoGramControl@VCLTYPEINFO");

HGM_EXPORT void HgmMakeGradation(hgm::THistoGram* self, vcl::TBitmap* bmp, vcl::TColor startColor,
                                 vcl::TColor endColor,
                                 std::uint8_t style) __asm__("HGM.THistoGram.MakeGradation");
void HgmMakeGradation(hgm::THistoGram* self, vcl::TBitmap* bmp, vcl::TColor startColor,
                      vcl::TColor endColor, std::uint8_t style) {
    Require(self, "MakeGradation", "self");
    Require(bmp, "MakeGradation", "bmp");
    self->MakeGradation(*bmp, startColor, endColor, static_cast<hgm::TNewGradStyle>(style));
}

HGM_EXPORT void HgmGetBMPInfo(hgm::THistoGram* self, const vcl::TBitmap* bmp,
                              vcl::TBitmap* paletteBmp, std::string* paletteText,
                              std::string* pixelText, std::string* byteText,
                              std::string* bitText) __asm__("HGM.THistoGram.GetBMPInfo");
void HgmGetBMPInfo(hgm::THistoGram* self, const vcl::TBitmap* bmp, vcl::TBitmap* paletteBmp,
                   std::string* paletteText, std::string* pixelText, std::string* byteText,
                   std::string* bitText) {
    const std::array<std::pair<const void*, const char*>, 7> arguments = {
        {{self, "self"},
         {bmp, "bmp"},
         {paletteBmp, "paletteBmp"},
         {paletteText, "paletteText"},
         {pixelText, "pixelText"},
         {byteText, "byteText"},
         {bitText, "bitText"}}};
    for (const auto& [argument, parameter] : arguments) Require(argument, "GetBMPInfo", parameter);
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
    // No source, or an array missing: the method fails before it clears anything, and every
    // result stays as it was.
    if (self == nullptr || bmp == nullptr || redCount == nullptr || greenCount == nullptr ||
        blueCount == nullptr || brightCount == nullptr) {
        return;
    }
    // A missing result bitmap fails its chart: the charts before it are delivered, it and those
    // after it are drawn into stand-ins and dropped, as the method leaves a failing chart and the
    // rest undelivered.
    try {
        std::array<vcl::TBitmap*, 4> charts = {redBmp, greenBmp, blueBmp, brightBmp};
        std::array<vcl::TBitmap, 4> dropped;
        bool failed = false;
        for (std::size_t i = 0; i < charts.size(); ++i) {
            failed = failed || charts[i] == nullptr;
            if (failed) charts[i] = &dropped[i];
        }
        ChannelArrays counts({redCount, greenCount, blueCount, brightCount});
        self->GetHistoGram(*bmp, counts[0], counts[1], counts[2], counts[3], *charts[0], *charts[1],
                           *charts[2], *charts[3]);
    } catch (...) {
        // As the method's own catch-all: the stand-ins could not be made, nothing was changed.
    }
}

HGM_EXPORT std::int32_t HgmGetRGBCount(hgm::THistoGram* self, const vcl::TBitmap* bmp) __asm__(
    "HGM.THistoGram.GetRGBCount");
std::int32_t HgmGetRGBCount(hgm::THistoGram* self, const vcl::TBitmap* bmp) {
    Require(self, "GetRGBCount", "self");
    Require(bmp, "GetRGBCount", "bmp");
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
