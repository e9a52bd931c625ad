// Decoding HEIF files (not yet: this form is detected but refused).
#include "codecs/decoders.h"
#include "vcl/exception.h"

namespace vcl {

void DecodeHeif(TStream&, TPictureSink&, const TImageLimits&) {
    throw EInvalidGraphic("HEIF files cannot be read yet");
}

}  // namespace vcl
