// Decoding PNM files (not yet: this form is detected but refused).
#include "codecs/decoders.h"
#include "vcl/exception.h"

namespace vcl {

void DecodePnm(TStream&, TPictureSink&, const TImageLimits&) {
    throw EInvalidGraphic("PNM files cannot be read yet");
}

}  // namespace vcl
