#include "hgm/rgb_count.h"

#include "vcl/exception.h"

namespace hgm {

// Placeholder until the colour count lands.
std::int32_t GetRGBCount(const vcl::TBitmap&) {
    throw vcl::EInvalidOperation("GetRGBCount is not built yet");
}

}  // namespace hgm
