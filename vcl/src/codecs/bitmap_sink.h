#pragma once
// What the decoders share for handing pictures to sinks; TBitmapSink itself is public.
#include "vcl/bitmap_sink.h"

namespace vcl {

// Hands a decoded bitmap to a sink as one band (for readers that decode a whole bitmap first).
void DeliverBitmap(const TBitmap& bitmap, const TPictureFacts& facts, TPictureSink& sink);

}  // namespace vcl

namespace vcl {

// Facts that a decoded bitmap alone shows (for readers that do not report the file's own yet).
TPictureFacts FactsOfBitmap(TPictureFormat format, const TBitmap& bitmap);

}  // namespace vcl
