#pragma once
// Checking a GIF frame's LZW codes before its pixels are decoded. giflib decodes a code that
// names no string yet (beyond the one being made) into an arbitrary pixel instead of failing;
// this check reads the codes through giflib, follows the string table as a decoder builds it,
// and refuses such a code.
#include <cstdint>

#include "codecs/gif_source.h"

namespace vcl {

// Reads the codes of the frame whose header giflib has just read, up to its last pixel (`pixels`
// of them) and the end of its data. `codeSize` is the frame's LZW minimum code size. Raises
// EInvalidGraphic for a code out of range, a code size out of range, or data that end before
// the last pixel; giflib's own failures through source.Fail().
void CheckFrameCodes(const GifSource& source, int codeSize, std::uint64_t pixels);

}  // namespace vcl
