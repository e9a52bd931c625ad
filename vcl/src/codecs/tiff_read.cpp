// Decoding TIFF files (not yet: this form is detected but refused).
#include "codecs/decoders.h"
#include "vcl/exception.h"

namespace vcl {

void DecodeTiff(TStream&, TPictureSink&, const TImageLimits&) {
    throw EInvalidGraphic("TIFF files cannot be read yet");
}

}  // namespace vcl
