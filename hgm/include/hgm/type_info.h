#pragma once
// The unit HGM's run-time type information: the record of TNewGradStyle and the class objects
// of THistoGram and THistoGramControl (each class object carries its class record).
#include "vcl/class_ref.h"
#include "vcl/typinfo.h"

namespace hgm {

// "TNewGradStyle" of unit "HGM": gsVertical (0), gsHorizontal (1), one unsigned byte.
const vcl::TEnumTypeInfo& TNewGradStyleTypeInfo() noexcept;

const vcl::TClass& THistoGramClass() noexcept;
const vcl::TClass& THistoGramControlClass() noexcept;

}  // namespace hgm
