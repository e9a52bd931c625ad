#include "hgm/picture_analysis.h"

#include <stdexcept>
#include <utility>

#include "band_analysis.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"
#include "vcl/pixel_format.h"

namespace hgm {
namespace {

PictureAnalysis Finished(detail::AnalysisSink& sink) {
    if (!sink.Complete()) {
        throw vcl::EInvalidGraphic("the decoder stopped before the picture was complete");
    }
    return sink.Take();
}

}  // namespace

PictureAnalysis AnalyzeFile(const std::string& path, const AnalysisOptions& options) {
    detail::AnalysisSink sink(options);
    try {
        vcl::DecodePictureFile(path, sink, options.limits);
        return Finished(sink);
    } catch (vcl::Exception& e) {
        e.SetFileName(path);
        throw;
    }
}

PictureAnalysis AnalyzeStream(vcl::TStream& stream, const std::string& name,
                              const AnalysisOptions& options,
                              const std::function<void(const vcl::TPictureLayout&)>& onStart) {
    detail::AnalysisSink sink(options, onStart);
    try {
        vcl::DecodePicture(stream, sink, options.limits);
        return Finished(sink);
    } catch (vcl::Exception& e) {
        e.SetFileName(name);
        throw;
    }
}

PictureAnalysis AnalyzeBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                             const AnalysisOptions& options) {
    try {
        vcl::TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return AnalyzeStream(stream, name, options);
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
    vcl::TPictureFacts facts;
    facts.Width = view.width;
    facts.Height = view.height;
    facts.ColorType = view.channels == 1   ? vcl::TColorType::Grey
                      : view.channels == 4 ? vcl::TColorType::RgbAlpha
                                           : vcl::TColorType::Rgb;
    facts.Alpha = view.channels == 4;
    vcl::TPictureLayout layout;
    layout.Format = vcl::pf24bit;
    layout.Width = view.width;
    layout.Height = view.height;

    detail::AnalysisSink sink(options);
    sink.Begin(facts, layout);
    std::vector<std::uint8_t> own(layout.RowBytes());
    for (int y = 0; y < view.height; ++y) {
        const std::uint8_t* in = view.data + view.stride * y;
        std::uint8_t* const target = sink.RowTarget(y);
        std::uint8_t* out = target != nullptr ? target : own.data();
        std::uint8_t* const row = out;
        for (int x = 0; x < view.width; ++x, in += view.channels, out += 3) {
            const bool grey = view.channels == 1;
            out[0] = grey ? in[0] : in[2];
            out[1] = grey ? in[0] : in[1];
            out[2] = in[0];
        }
        sink.Rows(y, 1, row, 0);
    }
    sink.End();
    return sink.Take();
}

}  // namespace hgm
