#pragma once
// Decoding a JPEG file of one sequential scan with restart markers on several threads: the scan's
// segments between the markers decode on their own, so each band of rows is decoded from a
// stream of the file's header and the band's segments, and the bands reach the sink in order.
#include "vcl/image_limits.h"
#include "vcl/picture_sink.h"

namespace vcl {

class TStream;

// Decodes the file at the stream's position into `sink` on limits.Threads threads when it lies in
// memory and its scan can be split, and returns true; returns false having read nothing
// otherwise (the one-thread decoder then reads it, and says what is wrong with a damaged one).
// The rows, the facts and the layout (but for DecoderBytes) are those the one-thread decoder
// gives.
bool DecodeJpegRestarts(TStream& stream, TPictureSink& sink, const TImageLimits& limits);

}  // namespace vcl
