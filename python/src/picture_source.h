#pragma once
// What a caller passes as a picture: a path (str, bytes-like path or os.PathLike), the bytes of a
// picture file (bytes, bytearray, memoryview), or a numpy uint8 array of shape HxWx3 (RGB),
// HxWx4 (RGBA, alpha ignored) or HxW (grey). An array is read in place whatever its strides, and
// its height times its width is held to the pixel limit as a file's header is. The work itself
// runs with the GIL released, so that threads analyse pictures at the same time.
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "hgm/picture_analysis.h"
#include "hgm/picture_info.h"
#include "vcl/bitmap.h"
#include "vcl/image_limits.h"
#include "vcl/picture_file.h"

namespace hgm::python {

// A picture's name in records and messages (file names are bytes, as the system gives them):
// a path's own bytes; for bytes and arrays the caller's name, or "<bytes>" and "<array>".
struct PictureName {
    std::string bytes;
};

PictureAnalysis AnalyzePicture(pybind11::handle picture, const AnalysisOptions& options,
                               PictureName& name);
// Every frame of it in order (an array is one frame).
std::vector<PictureAnalysis> AnalyzePictureFrames(pybind11::handle picture,
                                                  const AnalysisOptions& options,
                                                  PictureName& name);

// Described as it streams past (hgm::DescribeFile, DescribeBytes), for info: a path or bytes (an
// array has no file to describe).
PictureInfo DescribeSource(pybind11::handle picture, const vcl::TImageLimits& limits,
                           PictureName& name);

// Decoded in full into `bitmap`, for load: a path or bytes (an array has no file to
// describe).
vcl::TPictureReport DecodePicture(pybind11::handle picture, const vcl::TImageLimits& limits,
                                  vcl::TBitmap& bitmap, PictureName& name);

}  // namespace hgm::python
