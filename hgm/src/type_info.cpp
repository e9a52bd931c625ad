#include "hgm/type_info.h"

#include "hgm/grad_style.h"
#include "hgm/histogram.h"

namespace hgm {

static_assert(sizeof(TNewGradStyle) == 1, "TNewGradStyle is held in one byte");

const vcl::TEnumTypeInfo& TNewGradStyleTypeInfo() noexcept {
    static const vcl::TEnumTypeInfo info("TNewGradStyle", "HGM", {"gsVertical", "gsHorizontal"},
                                         sizeof(TNewGradStyle), gsVertical);
    return info;
}

namespace {
// Made while the unit loads, so that asking for it later never allocates.
[[maybe_unused]] const vcl::TEnumTypeInfo& gradStyleInfoAtLoad = TNewGradStyleTypeInfo();
}  // namespace

const vcl::TClass& THistoGramClass() noexcept {
    return THistoGram::StaticClass();
}

}  // namespace hgm
