#include "hgm/picture_analysis.h"

#include <stdexcept>
#include <utility>

#include "hgm/rgb_count.h"
#include "histogram_tally.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"
#include "vcl/pixel_format.h"

namespace hgm {
namespace {

// The counts as GetHistoGram makes them, by the same tally, on a 24-bit copy of the picture.
void CountLevels(const vcl::TBitmap& bitmap, PictureAnalysis& result) {
    vcl::TBitmap rows;
    rows.Assign(bitmap);
    rows.SetPixelFormat(vcl::pf24bit);
    detail::ChannelTally tally;
    for (int y = 0; y < rows.Height(); ++y) tally.AddBgrRow(rows.ScanLine(y), rows.Width());
    std::array<TChannelCounts, 4> narrow{};
    tally.AddTo(narrow[0], narrow[1], narrow[2], narrow[3]);
    for (std::size_t c = 0; c < 4; ++c) {
        for (std::size_t level = 0; level < 256; ++level) {
            result.counts[c][level] = static_cast<std::uint32_t>(narrow[c][level]);
        }
        result.stats[c] = ComputeLevelStats(result.counts[c]);
    }
}

PictureAnalysis AnalyzeBitmap(const vcl::TBitmap& bitmap, vcl::TPictureReport report,
                              const AnalysisOptions& options) {
    PictureAnalysis result;
    result.facts = std::move(report.Facts);
    result.warnings = std::move(report.Warnings);
    result.width = bitmap.Width();
    result.height = bitmap.Height();
    result.pixels =
        static_cast<std::uint64_t>(result.width) * static_cast<std::uint64_t>(result.height);
    if (options.counts) CountLevels(bitmap, result);
    if (options.topColors > 0) {
        TopColors top = FindTopColors(bitmap, options.topColors);
        result.distinct = top.distinct;
        result.top = std::move(top.top);
    } else if (options.distinct) {
        result.distinct = GetRGBCount(bitmap);
    }
    return result;
}

}  // namespace

PictureAnalysis AnalyzeFile(const std::string& path, const AnalysisOptions& options) {
    vcl::TBitmap bitmap;
    vcl::TPictureReport report = vcl::LoadPictureFromFile(path, bitmap, options.limits);
    try {
        return AnalyzeBitmap(bitmap, std::move(report), options);
    } catch (vcl::Exception& e) {
        e.SetFileName(path);
        throw;
    }
}

PictureAnalysis AnalyzeBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                             const AnalysisOptions& options) {
    try {
        vcl::TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        vcl::TBitmap bitmap;
        vcl::TPictureReport report = vcl::ReadPicture(stream, bitmap, options.limits);
        report.Facts.FileBytes = bytes.size();
        return AnalyzeBitmap(bitmap, std::move(report), options);
    } catch (vcl::Exception& e) {
        e.SetFileName(name);
        throw;
    }
}

PictureAnalysis AnalyzePixels(const PixelView& view, const AnalysisOptions& options) {
    if (view.data == nullptr || view.width <= 0 || view.height <= 0) {
        throw std::invalid_argument("a pixel view needs data and a width and height above 0");
    }
    if (view.channels != 1 && view.channels != 3 && view.channels != 4) {
        throw std::invalid_argument("a pixel view has 1, 3 or 4 channels, not " +
                                    std::to_string(view.channels));
    }
    if (view.stride < static_cast<std::ptrdiff_t>(view.width) * view.channels) {
        throw std::invalid_argument(
            "a pixel view's rows are at least width * channels bytes apart");
    }
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf24bit);
    bitmap.SetSize(view.width, view.height);
    for (int y = 0; y < view.height; ++y) {
        const std::uint8_t* in = view.data + view.stride * y;
        std::uint8_t* out = bitmap.ScanLine(y);
        for (int x = 0; x < view.width; ++x, in += view.channels, out += 3) {
            const bool grey = view.channels == 1;
            out[0] = grey ? in[0] : in[2];
            out[1] = grey ? in[0] : in[1];
            out[2] = in[0];
        }
    }
    vcl::TPictureReport report;
    report.Facts.Width = view.width;
    report.Facts.Height = view.height;
    report.Facts.ColorType = view.channels == 1   ? vcl::TColorType::Grey
                             : view.channels == 4 ? vcl::TColorType::RgbAlpha
                                                  : vcl::TColorType::Rgb;
    report.Facts.Alpha = view.channels == 4;
    return AnalyzeBitmap(bitmap, std::move(report), options);
}

}  // namespace hgm
