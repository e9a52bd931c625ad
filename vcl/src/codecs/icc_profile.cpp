#include "vcl/icc_profile.h"

#include <lcms2.h>

#include <vector>

namespace vcl {
namespace {

// liblcms2 reports a damaged profile through its log as well as through its results; the
// results are enough here.
void IgnoreLog(cmsContext, cmsUInt32Number, const char*) {}

// A context per call keeps one thread's log handler from another's; owned and freed here.
class LcmsContext {
  public:
    LcmsContext() : context_(cmsCreateContext(nullptr, nullptr)) {
        if (context_ != nullptr) cmsSetLogErrorHandlerTHR(context_, IgnoreLog);
    }
    ~LcmsContext() {
        if (context_ != nullptr) cmsDeleteContext(context_);
    }
    LcmsContext(const LcmsContext&) = delete;
    LcmsContext& operator=(const LcmsContext&) = delete;
    cmsContext Get() const noexcept { return context_; }

  private:
    cmsContext context_;
};

class LcmsProfile {
  public:
    LcmsProfile(cmsContext context, std::span<const std::uint8_t> bytes)
        : profile_(cmsOpenProfileFromMemTHR(context, bytes.data(),
                                            static_cast<cmsUInt32Number>(bytes.size()))) {}
    ~LcmsProfile() {
        if (profile_ != nullptr) cmsCloseProfile(profile_);
    }
    LcmsProfile(const LcmsProfile&) = delete;
    LcmsProfile& operator=(const LcmsProfile&) = delete;
    cmsHPROFILE Get() const noexcept { return profile_; }

  private:
    cmsHPROFILE profile_;
};

constexpr const char* kSpace = " \t\n\r\f\v";

}  // namespace

std::optional<std::string> IccProfileDescription(std::span<const std::uint8_t> profile) {
    // A profile's header alone is 128 bytes; its size field is 32 bits.
    if (profile.size() < 128 || profile.size() > 0xFFFFFFFFu) return std::nullopt;
    const LcmsContext context;
    if (context.Get() == nullptr) return std::nullopt;
    const LcmsProfile handle(context.Get(), profile);
    if (handle.Get() == nullptr) return std::nullopt;
    const cmsUInt32Number size =
        cmsGetProfileInfoASCII(handle.Get(), cmsInfoDescription, "en", "US", nullptr, 0);
    if (size == 0) return std::nullopt;
    std::vector<char> text(size);
    cmsGetProfileInfoASCII(handle.Get(), cmsInfoDescription, "en", "US", text.data(), size);
    std::string description(text.data());  // the text ends at its first NUL
    const auto first = description.find_first_not_of(kSpace);
    if (first == std::string::npos) return std::nullopt;
    return description.substr(first, description.find_last_not_of(kSpace) - first + 1);
}

}  // namespace vcl
