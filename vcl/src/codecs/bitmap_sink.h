#pragma once
// TBitmapSink is public (vcl/bitmap_sink.h); the decoders include it from here.
#include "vcl/bitmap_sink.h"
