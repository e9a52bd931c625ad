/*
 * Runs the histogram, info and colour-count analyses on a bitmap and hands back plain values.
 * Charts and the sheet are drawn into local bitmaps and encoded before the call returns, so the
 * outcome holds no bitmap.
 */
#include "analyses.h"

#include "hgm/bmp_info.h"
#include "hgm/rgb_count.h"
#include "picture_io.h"
#include "vcl/bitmap.h"

namespace hgm::cli {

THistogramOutcome RunHistogram(const vcl::TBitmap& bitmap, vcl::TPictureFormat chartFormat) {
    THistogramOutcome outcome;
    std::array<vcl::TBitmap, 4> charts;
    GetHistoGram(bitmap, outcome.Counts[0], outcome.Counts[1], outcome.Counts[2], outcome.Counts[3],
                 charts[0], charts[1], charts[2], charts[3]);
    // Counts and charts were passed in the same order, so chart i shows counts i.
    for (std::size_t i = 0; i < charts.size(); ++i) {
        outcome.Charts[i] = EncodePicture(charts[i], chartFormat);
    }
    return outcome;
}

TInfoOutcome RunInfo(const vcl::TBitmap& bitmap, vcl::TPictureFormat sheetFormat) {
    TInfoOutcome outcome;
    vcl::TBitmap sheet;
    GetBMPInfo(bitmap, sheet, outcome.PaletteText, outcome.PixelText, outcome.ByteText,
               outcome.BitText);
    outcome.Sheet = EncodePicture(sheet, sheetFormat);
    return outcome;
}

std::int32_t RunColors(const vcl::TBitmap& bitmap) {
    return GetRGBCount(bitmap);
}

}  // namespace hgm::cli
