#include "hgm/bmp_info.h"

#include "vcl/exception.h"

namespace hgm {

// Placeholder until the information sheet lands.
void GetBMPInfo(const vcl::TBitmap&, vcl::TBitmap&, std::string&, std::string&, std::string&,
                std::string&) {
    throw vcl::EInvalidOperation("GetBMPInfo is not built yet");
}

}  // namespace hgm
