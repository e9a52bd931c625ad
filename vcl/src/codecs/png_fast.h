#pragma once
// The fast way through a PNG file, for the pictures most files hold: 8-bit grey, grey+alpha, RGB
// and RGBA, and palette pictures of 1, 2, 4 and 8 bits, not interlaced, rows of up to 1 MiB. It
// parses the chunks and checks their CRCs itself, inflates with ISA-L's igzip and unfilters with
// SIMD loops, and hands the rows to the sink a band at a time, so the whole picture is never held.
//
// It delivers what the libpng path delivers (same layouts, palette and facts) and refuses what
// libpng refuses. Where it would have to copy libpng's rulings on unusual files it does not
// decode them at all: it declines, before telling the sink anything, and DecodePng hands the
// file to libpng. It declines 16-bit samples, grey of fewer than 8 bits, interlaced pictures,
// embedded colour profiles, and any file whose chunks before the picture data break a rule.
#include "vcl/image_limits.h"
#include "vcl/picture_sink.h"

namespace vcl {

class TStream;

// Decodes the PNG file at the stream's position into `sink` and returns true, or returns false
// with the stream where it was and the sink untouched (the file is libpng's to decode). Raises
// EInvalidGraphic for a file it refuses.
bool DecodePngFast(TStream& stream, TPictureSink& sink, const TImageLimits& limits);

// The libpng path alone: every PNG file, and the reference the fast path is checked against.
void DecodePngWithLibpng(TStream& stream, TPictureSink& sink, const TImageLimits& limits);

}  // namespace vcl
