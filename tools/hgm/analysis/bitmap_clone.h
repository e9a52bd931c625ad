#pragma once
// CloneBitmap: an independent deep copy of a bitmap, sharing no pixel store with its source, so
// that analyses on different threads never touch the same bitmap.
namespace vcl {
class TBitmap;
}

namespace hgm::cli {

// Copies size, pixel format, colour masks, palette, the declared palette count and every row.
void CloneBitmap(const vcl::TBitmap& source, vcl::TBitmap& target);

}  // namespace hgm::cli
