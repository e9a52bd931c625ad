// Decoding WebP files (not yet: this form is detected but refused).
#include "codecs/decoders.h"
#include "vcl/exception.h"

namespace vcl {

void DecodeWebP(TStream&, TPictureSink&, const TImageLimits&) {
    throw EInvalidGraphic("WebP files cannot be read yet");
}

}  // namespace vcl
