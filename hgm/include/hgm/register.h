#pragma once
// Register: puts the edition's component on the palette page "QIVA" - THistoGramControl in the
// full edition, THistoGram in the basic one. A form designer calls it through the package.
namespace hgm {

void Register();

}  // namespace hgm
