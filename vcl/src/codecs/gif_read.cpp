// Decoding GIF files (not yet: this form is detected but refused).
#include "codecs/decoders.h"
#include "vcl/exception.h"

namespace vcl {

void DecodeGif(TStream&, TPictureSink&, const TImageLimits&) {
    throw EInvalidGraphic("GIF files cannot be read yet");
}

}  // namespace vcl
