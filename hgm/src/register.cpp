/*
 * Registers one component class under QIVA: THistoGramControl in the full edition, THistoGram in
 * the other.
 */
#include "hgm/register.h"

#include "hgm/type_info.h"
#include "vcl/registration.h"

namespace hgm {

void Register() {
#if HGM_FULL_EDITION
    vcl::RegisterComponents("QIVA", {&THistoGramControlClass()});
#else
    vcl::RegisterComponents("QIVA", {&THistoGramClass()});
#endif
}

}  // namespace hgm
