#pragma once
// DescribePicture: a bitmap of a picture's format, palette, colour-table count and size whose
// pixels are never written, for GetBMPInfo, which reads only that description. Its pixels are
// fresh zero pages, which the system backs with no memory, so describing a picture costs nothing
// like holding it.
namespace vcl {
class TBitmap;
struct TPictureLayout;
}  // namespace vcl

namespace hgm::cli {

// Replaces `bitmap` with the description of a picture of `layout`, made as TBitmapSink makes its
// bitmap, so that every text about it is the same. Raises EInvalidGraphic for device-dependent
// rows.
void DescribePicture(const vcl::TPictureLayout& layout, vcl::TBitmap& bitmap);

}  // namespace hgm::cli
