#pragma once
// Reading the strips or tiles of a TIFF page on several threads, each with a libtiff handle of
// its own over the file's bytes in memory, the rows delivered in order (parallel_bands.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "codecs/tiff_rows.h"

namespace vcl {

class TiffFile;
class TStream;

// What the parallel reader needs to know of the page, as the one-thread reader found it.
struct TiffStriles {
    std::span<const std::uint8_t> file;  // the TIFF's bytes, from its header on
    std::uint64_t fileStart = 0;         // where they begin in the stream's Contents()
    std::uint64_t maxAllocation = 0;     // as the first handle was opened with
    int frame = 0;                       // the directory read
    bool jpegRgb = false;                // JPEG data that libjpeg converts to RGB
    bool tiled = false;
    bool planar = false;  // a plane of each channel
    int width = 0;
    int height = 0;
    int tileWidth = 0;
    int tileLength = 0;    // clamped to the height
    int rowsPerStrip = 0;  // clamped to the height
    // The least bytes a strip's row and a tile's row must take for the samples the converter
    // reads (one plane's when planar): a page whose libtiff sizes are less is left to the
    // one-thread reader, which refuses it.
    std::uint64_t leastLineBytes = 0;
    std::uint64_t leastTileRowBytes = 0;
    std::size_t lineBytes = 0;  // of a strip's row (one plane's when planar)
    std::size_t tileBytes = 0;
    std::size_t tileRowBytes = 0;
    std::vector<int> planes;     // planar: the plane of each channel the converter reads
    TiffSampleRow interleaved;   // contiguous: the samples' places in a row (data unset)
    std::size_t rowBytes = 0;    // of a delivered row
    std::size_t pixelBytes = 0;  // of its pixels, the rest padding
    int threads = 1;
};

// Whether the page's strips or tiles are worth decoding on `threads` threads, and how: the
// striles filled in but for `file`, or false for the one-thread reader.
bool PlanTiffStriles(TiffFile& file, TiffStriles& striles);

// What the parallel reader holds of its own at its peak.
std::uint64_t TiffStrilesBytes(const TiffStriles& striles);

// Decodes the page and hands each band to `deliver` in order, on the calling thread, with the
// warnings libtiff gave while decoding it; then gives the band's strips or tiles back to
// `source` (TStream::Release), whose Contents() hold the file, through `file`, its first handle.
// Failures raise as the one-thread reader's do.
void ReadTiffStriles(
    const TiffStriles& striles, const TiffRowConverter& converter, TiffFile& file, TStream& source,
    const std::function<void(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride,
                             const std::vector<std::string>& warnings)>& deliver);

}  // namespace vcl
