/*
 * Turns a decoded picture, or pixels already in memory, into its counts and statistics. The entry
 * points wrap their source in a decode callback for Analyze, which runs it through a chain of
 * sinks: the deep one if asked for, the alpha counter, the region cutter if needed, and the
 * analysis itself. Rows flow down that chain, and once decoding ends each link is asked for its
 * share of the result. The links hold references to one another and to the options, so they live
 * and die within one Analyze call. The frame functions repeat this for each frame over a single
 * reader.
 */
#include "hgm/picture_analysis.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

#include "band_analysis.h"
#include "deep_sink.h"
#include "region_sink.h"
#include "vcl/bgr_rows.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"
#include "vcl/pixel_format.h"
#include "vcl/stream.h"

namespace hgm {
namespace {

// What the options ask beyond the sink's own tables (dominant colours, further channels),
// gathered from the bands the sink counts, through the same hook an application may use.
class BandExtras {
  public:
    // Zero dominant colours means none are wanted; a negative number or one above 256 is refused
    // before any decoding for the counts begins.
    explicit BandExtras(const AnalysisOptions& options)
        : options_(options), channels_(options.channels) {
        if (options.dominantColors != 0 &&
            (options.dominantColors < 1 || options.dominantColors > 256)) {
            throw std::invalid_argument("the number of dominant colours is from 1 to 256");
        }
        if (options.dominantColors > 0) bins_.emplace();
        // With nothing extra asked for, wrapped_ stays empty and Options() hands back the caller's
        // options, so the sink's bands make no detour through here.
        if (!bins_ && options.channels.empty()) return;
        wrapped_ = options;
        // The hook captures this and is stored inside the object itself, so the object must stay
        // where it was built; hence the deleted copying. The application's own hook is kept as
        // next and still sees each band, after the tables here have taken it.
        wrapped_->onBand = [this, next = options.onBand](const BgrBand& band) {
            const auto width = static_cast<std::size_t>(band.width);
            for (const std::uint8_t* row : band.rows) {
                if (bins_) bins_->AddBgr(row, width);
                channels_.AddBgr(row, width);
            }
            if (next) next(band);
        };
    }
    BandExtras(const BandExtras&) = delete;
    BandExtras& operator=(const BandExtras&) = delete;

    // The sink must be built from these options and not from the ones given to the constructor;
    // otherwise the hook would never run and Finish would report empty tables.
    const AnalysisOptions& Options() const noexcept { return wrapped_ ? *wrapped_ : options_; }

    // Called once the sink has seen the whole picture: it takes the sink's result and adds what
    // the hook gathered meanwhile.
    PictureAnalysis Finish(PictureAnalysis result) const {
        if (bins_) result.dominant = FindDominantColors(*bins_, options_.dominantColors);
        for (std::size_t i = 0; i < channels_.Channels().size(); ++i) {
            PictureAnalysis::ChannelCounts c;
            c.channel = channels_.Channels()[i];
            const std::span<const std::uint64_t> counts = channels_.Counts(i);
            c.counts.assign(counts.begin(), counts.end());
            c.stats = ComputeLevelStats(counts);
            // Hue is an angle, so levels at the two ends of the scale are neighbours and their
            // plain average would fall on the opposite side. The mean alone is replaced; the other
            // statistics remain those of the plain levels. Where there is no circular mean, 0
            // stands in.
            if (c.channel == ColorChannel::Hue) c.stats.mean = CircularMeanHue(counts).value_or(0);
            result.channels.push_back(std::move(c));
        }
        result.achromatic = channels_.Achromatic();
        return result;
    }

  private:
    // A reference, not a copy: the options passed in must outlive this object.
    const AnalysisOptions& options_;
    std::optional<AnalysisOptions> wrapped_;
    std::optional<DominantColorBins> bins_;
    ChannelCounter channels_;
};

// Pixels by colour with alpha, 0xRRGGBBAA: open addressing, kept at most half full, so that a
// photograph's millions of colours cost two words each and no node of their own.
class RgbaCounts {
  public:
    void Add(std::uint32_t key) {
        // Growing comes before the search, so that Find has an empty slot to stop at. An empty
        // table grows to 1024 slots here; with 512 colours in it, the next call doubles it to
        // 2048, even if its colour is already known.
        if (2 * (used_ + 1) > slots_.size()) Grow();
        Slot& slot = Find(key);
        // The count marks a free slot, not the key, because key 0 is a real colour: black with
        // alpha 0.
        if (slot.count == 0) {
            slot.key = key;
            ++used_;
        }
        ++slot.count;
    }
    std::vector<ColorCount> All() const {
        std::vector<ColorCount> all;
        all.reserve(used_);
        for (const Slot& slot : slots_)
            if (slot.count != 0) all.push_back({slot.key, slot.count});
        return all;
    }

  private:
    struct Slot {
        std::uint32_t key = 0;
        std::uint64_t count = 0;  // 0: empty
    };
    // Returns the key's slot, or the empty one where it belongs. The mask works because the size
    // is a power of two, 1024 doubled as often as needed, and the probing ends because at least
    // one slot is empty.
    Slot& Find(std::uint32_t key) noexcept {
        const std::size_t mask = slots_.size() - 1;
        // Fibonacci hashing spreads the neighbouring colours of a gradient.
        std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
        while (slots_[i].count != 0 && slots_[i].key != key) i = (i + 1) & mask;
        return slots_[i];
    }
    void Grow() {
        // The larger table is swapped in first, so that Find places the old entries in it. Their
        // number does not change, and used_ stays as it is.
        std::vector<Slot> old = std::exchange(
            slots_, std::vector<Slot>(std::max<std::size_t>(1024, slots_.size() * 2)));
        for (const Slot& slot : old)
            if (slot.count != 0) Find(slot.key) = slot;
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

// Counts the alpha of the region's pixels on their way to the analysis and, when asked, their
// colours with their alpha (0xRRGGBBAA), in a table of the colours met.
class AlphaSink final : public vcl::TPictureSink {
  public:
    AlphaSink(const PictureRegion& region, vcl::TPictureSink& next, bool rgba)
        : region_(region), next_(next), rgba_(rgba) {}

    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override {
        next_.Begin(facts, layout);  // refuses a region that does not fit the picture
        tally_.Begin(facts, layout);
        // Without a crop the whole picture is the region. Rows reads crop and mask without testing
        // their bounds, relying on the refusal by the sink after this one.
        crop_ = region_.crop.value_or(CropRect{0, 0, layout.Width, layout.Height});
        // From here on convert_ also serves as the sign that colours are to be counted; Rows tests
        // it instead of rgba_.
        if (rgba_ && layout.Width > 0) {
            convert_ = std::make_unique<vcl::TBgrRows>(layout);
            bgr_.resize(static_cast<std::size_t>(layout.Width) * 3);
        }
    }
    std::uint8_t* RowTarget(int y) override { return next_.RowTarget(y); }
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        // A picture without alpha to tally and without colours to count costs nothing here: its
        // rows go straight on.
        if (tally_.Active() || convert_) {
            for (int i = 0; i < count; ++i) {
                const int row = y + i;
                if (row < crop_.y || row >= crop_.y + crop_.height) continue;
                const std::uint8_t* in = first + stride * i;
                if (convert_) {
                    AddColors(in, row);
                } else if (!region_.mask) {
                    tally_.AddRow(in, crop_.x, crop_.x + crop_.width);
                } else {
                    for (int x = crop_.x; x < crop_.x + crop_.width; ++x)
                        if (region_.mask->At(x, row)) tally_.Add(tally_.At(in, x));
                }
            }
        }
        // The batch goes on whole and unchanged, rows outside the crop included, since the next
        // sink does its own cutting.
        next_.Rows(y, count, first, stride);
    }
    // The distinct colours with their alpha, and the `n` most frequent.
    std::pair<std::int32_t, std::vector<ColorCount>> Colors(std::size_t n) const {
        std::vector<ColorCount> all = colors_.All();
        // Equal counts are settled by the smaller colour value, which makes the order independent
        // of where the colours lie in the table. With counts of 5, 5 and 9 and n = 2, the result
        // is the colour counted 9 times, then the smaller of the other two, and 3 distinct.
        const auto order = [](const ColorCount& l, const ColorCount& r) {
            return l.count != r.count ? l.count > r.count : l.color < r.color;
        };
        const std::size_t kept = std::min(n, all.size());
        std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept), all.end(),
                          order);
        // Taken before the list is cut to the colours kept, or it would count no more than n.
        const auto distinct = static_cast<std::int32_t>(all.size());
        all.resize(kept);
        return {distinct, std::move(all)};
    }
    void End() override { next_.End(); }
    void Warning(const std::string& reason) override { next_.Warning(reason); }

    const AlphaTally& Tally() const noexcept { return tally_; }

  private:
    void AddColors(const std::uint8_t* in, int row) {
        const std::uint8_t* bgr = in;
        if (!convert_->IsBgr()) {
            convert_->Convert(in, bgr_.data());
            bgr = bgr_.data();
        }
        for (int x = crop_.x; x < crop_.x + crop_.width; ++x) {
            if (region_.mask && !region_.mask->At(x, row)) continue;
            // Alpha is read from the row as delivered, because the converted row has three bytes a
            // pixel and no room for it.
            const std::uint8_t alpha = tally_.At(in, x);
            tally_.Add(alpha);
            const std::uint8_t* p = bgr + 3 * static_cast<std::size_t>(x);
            // Rows hold blue, green, red: bytes 30 20 10 (hexadecimal) with alpha FF become the
            // key 0x102030FF.
            colors_.Add((std::uint32_t{p[2]} << 24) | (std::uint32_t{p[1]} << 16) |
                        (std::uint32_t{p[0]} << 8) | alpha);
        }
    }

    const PictureRegion& region_;
    vcl::TPictureSink& next_;
    const bool rgba_;
    AlphaTally tally_;
    CropRect crop_;
    std::unique_ptr<vcl::TBgrRows> convert_;
    std::vector<std::uint8_t> bgr_;
    RgbaCounts colors_;
};

PictureAnalysis Finished(detail::AnalysisSink& sink, const BandExtras& extras) {
    // Tested before the result is taken, so that a decoder that stops early without an exception
    // does not pass off partial counts as a picture's.
    if (!sink.Complete()) {
        throw vcl::EInvalidGraphic("the decoder stopped before the picture was complete");
    }
    return extras.Finish(sink.Take());
}

}  // namespace

// Decodes into the analysis, through the region's sink when only a region is counted. Skipping
// transparent pixels makes them a mask first, from a decoding of its own.
template <class Decode>
PictureAnalysis Analyze(const AnalysisOptions& options,
                        const std::function<void(const vcl::TPictureLayout&)>& onStart,
                        const Decode& decode) {
    // The region the analysis counts, which skipping may narrow by a mask. The caller's
    // options.region is left alone, and the alpha sink below works from that one, so the tallied
    // alpha still covers the pixels skipped.
    PictureRegion counted = options.region;
    if (options.alpha == AlphaMode::Skip) {
        detail::AlphaMaskSink mask(options.region);
        // Here the callback runs a first time and further down a second, so each decode passed in
        // must be able to deliver the same picture again.
        decode(static_cast<vcl::TPictureSink&>(mask));
        // When no mask comes back, the caller's region, with its own mask if any, stays in force.
        if (std::optional<RegionMask> opaque = mask.Take()) {
            counted.mask = std::make_shared<const RegionMask>(std::move(*opaque));
        }
    }
    // Colours with their alpha are counted in front of the analysis, which then counts none.
    const bool rgba =
        options.alpha == AlphaMode::Channel && (options.distinct || options.topColors > 0);
    AnalysisOptions inner = options;
    if (rgba) {
        inner.distinct = false;
        inner.topColors = 0;
    }
    // The order of these declarations matters: extras keeps a reference to inner, and each sink
    // refers to ones built before it. Destruction runs the other way round, so nothing is left
    // referring to a dead object.
    BandExtras extras(inner);
    detail::AnalysisSink sink(extras.Options(), onStart);
    std::optional<detail::RegionSink> region;
    // A mask made by skipping needs the region sink even when the caller gave no region.
    if (counted.crop || counted.mask) region.emplace(counted, sink);
    AlphaSink alpha(options.region, region ? static_cast<vcl::TPictureSink&>(*region) : sink, rgba);
    if (options.depth != 8 && options.depth != 16) {
        throw std::invalid_argument("the depth is 8 or 16, not " + std::to_string(options.depth));
    }
    std::optional<detail::DeepSink> deep;
    // Top colours are 8-bit colours: beside them the 48-bit ones would cost 20 bytes a pixel
    // for a count nobody reads.
    if (options.depth == 16) {
        deep.emplace(alpha, counted, options.distinct && options.topColors == 0);
    }
    // Rows enter at the outermost sink: the deep one when there is one, else the alpha counter.
    decode(deep ? static_cast<vcl::TPictureSink&>(*deep) : alpha);
    PictureAnalysis result = Finished(sink, extras);
    if (deep) result.deep = deep->Take();
    // The analysis saw the region as a picture of its own, with rows of another width when a mask
    // was used. The real picture's size is put back here, and the pixel count becomes that of the
    // pixels selected.
    if (region) {
        result.width = region->PictureWidth();
        result.height = region->PictureHeight();
        result.pixels = region->Selected();
    }
    result.alpha = alpha.Tally().Share();
    // This follows the region's corrections because it may use result.pixels. When nothing was
    // tallied, all counted pixels are entered as opaque: 1000 pixels give counts[255] = 1000 and
    // zeros elsewhere.
    if (options.alpha == AlphaMode::Channel) {
        LevelCounts counts{};
        if (alpha.Tally().Active() || rgba) {
            counts = alpha.Tally().Counts();
        } else {
            counts[255] = result.pixels;
        }
        result.alphaStats = ComputeLevelStats(counts);
        result.alphaCounts = counts;
    }
    if (rgba) {
        auto [distinct, top] = alpha.Colors(options.topColors);
        result.distinct = distinct;
        result.top = std::move(top);
        // Tells the reader of the result that its top colours are 0xRRGGBBAA and not plain RGB.
        result.rgbaColors = true;
    }
    return result;
}

PictureAnalysis AnalyzeFile(const std::string& path, const AnalysisOptions& options) {
    try {
        // Each call of the callback opens the path anew, so a second pass for skipping needs no
        // rewinding.
        return Analyze(options, {}, [&](vcl::TPictureSink& sink) {
            vcl::DecodePictureFile(path, sink, options.limits);
        });
    } catch (vcl::Exception& e) {
        e.SetFileName(path);
        throw;
    }
}

PictureAnalysis AnalyzeStream(vcl::TStream& stream, const std::string& name,
                              const AnalysisOptions& options,
                              const std::function<void(const vcl::TPictureLayout&)>& onStart) {
    try {
        // Skipping transparent pixels reads the picture twice, from the same place.
        const std::int64_t start = options.alpha == AlphaMode::Skip ? stream.Position() : 0;
        return Analyze(options, onStart, [&](vcl::TPictureSink& sink) {
            if (options.alpha == AlphaMode::Skip) stream.SetPosition(start);
            vcl::DecodePicture(stream, sink, options.limits);
        });
    } catch (vcl::Exception& e) {
        e.SetFileName(name);
        throw;
    }
}

PictureAnalysis AnalyzeBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                             const AnalysisOptions& options) {
    try {
        // The stream works on a copy of the bytes, made inside the try so that the handler covers
        // it as well.
        vcl::TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return AnalyzeStream(stream, name, options);
    } catch (vcl::Exception& e) {
        e.SetFileName(name);
        throw;
    }
}

namespace {

// The refusal of a file whose frames come to too many pixels in all.
[[noreturn]] void RefuseFramesWork(const vcl::TPictureFacts& first, std::uint64_t maxPixels) {
    // The message gives the first frame's size, even when it was later, differently sized frames
    // that used up the allowance.
    throw vcl::EInvalidGraphic("the file's " + std::to_string(first.Frames) + " frames of " +
                                   std::to_string(first.Width) + "x" +
                                   std::to_string(first.Height) + " pixels come to more than " +
                                   std::to_string(kFramesWorkFactor) + " times the pixel limit (" +
                                   std::to_string(maxPixels) + ") in all",
                               vcl::TFailureKind::OverLimit);
}

// Every frame in turn, read on from the one before (a composed frame is drawn once over the
// canvas its predecessor left). A file whose frames would come to too much work in all is
// refused before its second frame by the first frame's size, and, as frames may differ in size,
// before the next frame once those counted come to more.
std::vector<PictureAnalysis> EveryFrame(
    const AnalysisOptions& options, const std::function<void(const vcl::TPictureLayout&)>& onStart,
    vcl::TPictureFrames& reader) {
    // The frame to read travels in limits.Frame. When transparent pixels are skipped, Analyze asks
    // the reader for the same frame twice in a row.
    const auto analyzeOne = [&](const AnalysisOptions& frame) {
        return Analyze(frame, onStart,
                       [&](vcl::TPictureSink& sink) { reader.Decode(sink, frame.limits); });
    };
    AnalysisOptions frame = options;
    // The frame number in the caller's options is overridden: counting starts at frame 0 and runs
    // through all of them.
    frame.limits.Frame = 0;
    std::vector<PictureAnalysis> frames;
    frames.push_back(analyzeOne(frame));
    const vcl::TPictureFacts first = frames.front().facts;
    // The product is held at the largest 64-bit value, since a very high pixel limit would
    // otherwise wrap round to a small allowance.
    const std::uint64_t most = options.limits.MaxPixels > UINT64_MAX / kFramesWorkFactor
                                   ? UINT64_MAX
                                   : options.limits.MaxPixels * kFramesWorkFactor;
    const auto pixelsOf = [](const vcl::TPictureFacts& facts) {
        return static_cast<std::uint64_t>(facts.Width) * static_cast<std::uint64_t>(facts.Height);
    };
    const auto count = static_cast<std::uint64_t>(std::max(first.Frames, 1));
    // Dividing avoids the overflow that frames times pixels could bring. With an allowance of 1000
    // and frames of 300 pixels, 1000 / 300 is 3: three frames pass and four are refused. A frame
    // without pixels skips the test, which would divide by zero.
    if (pixelsOf(first) != 0 && count > most / pixelsOf(first)) {
        RefuseFramesWork(first, options.limits.MaxPixels);
    }
    std::uint64_t counted = pixelsOf(first);
    for (int i = 1; i < first.Frames; ++i) {
        // Frames all of the first one's size do not trip this once past the test above: in that
        // example the third frame is checked at 600 of 1000. It is later frames larger than the
        // first that can.
        if (counted >= most) RefuseFramesWork(first, options.limits.MaxPixels);
        frame.limits.Frame = i;
        frames.push_back(analyzeOne(frame));
        const std::uint64_t cost = pixelsOf(frames.back().facts);
        // The sum is held at the maximum too, so it cannot wrap and slip under the allowance.
        counted = cost > UINT64_MAX - counted ? UINT64_MAX : counted + cost;
    }
    return frames;
}

}  // namespace

std::vector<PictureAnalysis> AnalyzeStreamFrames(
    vcl::TStream& stream, const std::string& name, const AnalysisOptions& options,
    const std::function<void(const vcl::TPictureLayout&)>& onStart) {
    try {
        // One reader serves all the frames, so that each can build on the one before. It is made
        // inside the try, and a failure to open then carries the name as well.
        vcl::TPictureFrames reader(stream);
        return EveryFrame(options, onStart, reader);
    } catch (vcl::Exception& e) {
        e.SetFileName(name);
        throw;
    }
}

std::vector<PictureAnalysis> AnalyzeBytesFrames(std::span<const std::uint8_t> bytes,
                                                const std::string& name,
                                                const AnalysisOptions& options) {
    try {
        vcl::TMemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return AnalyzeStreamFrames(stream, name, options);
    } catch (vcl::Exception& e) {
        e.SetFileName(name);
        throw;
    }
}

std::vector<PictureAnalysis> AnalyzeFileFrames(const std::string& path,
                                               const AnalysisOptions& options) {
    try {
        vcl::TPictureFrames reader(path);
        return EveryFrame(options, {}, reader);
    } catch (vcl::Exception& e) {
        e.SetFileName(path);
        throw;
    }
}

PictureAnalysis AnalyzePixels(const PixelView& view, const AnalysisOptions& options) {
    // Rows that overlap or run backwards are refused here. A single row may have any stride, as it
    // is never used to reach another. The width is widened before multiplying, so the product does
    // not overflow an int.
    if (view.height > 1 && view.stride < static_cast<std::ptrdiff_t>(view.width) * view.channels) {
        throw std::invalid_argument(
            "a pixel view's rows are at least width * channels bytes apart");
    }
    // Packed pixels are a strided view whose pixels lie `channels` bytes apart and whose samples
    // lie 1 byte apart.
    return AnalyzePixels(StridedPixelView{view.data, view.width, view.height, view.channels,
                                          view.stride, view.channels, 1},
                         options);
}

PictureAnalysis AnalyzePixels(const StridedPixelView& view, const AnalysisOptions& options) {
    if (view.data == nullptr || view.width <= 0 || view.height <= 0) {
        throw std::invalid_argument("a pixel view needs data and a width and height above 0");
    }
    if (view.channels != 1 && view.channels != 3 && view.channels != 4) {
        throw std::invalid_argument("a pixel view has 1, 3 or 4 channels, not " +
                                    std::to_string(view.channels));
    }
    // Offsets of the samples read, red, green and blue (grey repeats its one sample).
    const bool grey = view.channels == 1;
    // Packed samples have stride 1, which puts green, blue and alpha at 1, 2 and 3. Separate
    // planes work as well: the sample stride is then the distance between planes. For grey all
    // three colours read offset 0.
    const std::ptrdiff_t green = grey ? 0 : view.sampleStride;
    const std::ptrdiff_t blue = grey ? 0 : 2 * view.sampleStride;
    vcl::TPictureFacts facts;
    facts.Width = view.width;
    facts.Height = view.height;
    facts.ColorType = view.channels == 1   ? vcl::TColorType::Grey
                      : view.channels == 4 ? vcl::TColorType::RgbAlpha
                                           : vcl::TColorType::Rgb;
    facts.Alpha = view.channels == 4;
    // Alpha goes on as the decoders deliver it, in the fourth byte.
    const bool alpha = view.channels == 4;
    const std::ptrdiff_t alphaAt = 3 * view.sampleStride;
    vcl::TPictureLayout layout;
    layout.Format = alpha ? vcl::pf32bit : vcl::pf24bit;
    layout.Width = view.width;
    layout.Height = view.height;
    // The shortcut leaves out the sinks and the row conversion altogether. It must come after the
    // checks above, which are the ones that refuse a null or empty view.
    if (detail::CountsViewDirectly(options)) return detail::CountView(view, facts, options);

    std::vector<std::uint8_t> own(layout.RowBytes());
    const auto convert = [&](int y, std::uint8_t* out) {
        const std::uint8_t* const in = view.data + view.rowStride * y;
        const int step = alpha ? 4 : 3;
        for (int x = 0; x < view.width; ++x, out += step) {
            const std::uint8_t* const pixel = in + view.pixelStride * x;
            out[0] = pixel[blue];
            out[1] = pixel[green];
            out[2] = pixel[0];
            if (alpha) out[3] = pixel[alphaAt];
        }
    };
    // The callback starts again from Begin and the first row each time, as skipping transparent
    // pixels requires.
    return Analyze(options, {}, [&](vcl::TPictureSink& sink) {
        sink.Begin(facts, layout);
        if (view.rowStride == 0) {
            // Broadcast rows are one row: converted once, and handed over many at a time, which the
            // sink counts where they lie, on both threads.
            convert(0, own.data());
            constexpr int kRepeats = 64;
            // A stride of 0 makes all rows of a batch the same converted row. A height of 150 goes
            // out as 64, 64 and 22 rows.
            for (int y = 0; y < view.height; y += kRepeats) {
                sink.Rows(y, std::min(kRepeats, view.height - y), own.data(), 0);
            }
        } else {
            for (int y = 0; y < view.height; ++y) {
                std::uint8_t* const target = sink.RowTarget(y);
                // Converting straight into the sink's buffer saves a copy when it offers one.
                // Otherwise the single row `own` is reused, so each row must be handed over before
                // the next is converted.
                std::uint8_t* const row = target != nullptr ? target : own.data();
                convert(y, row);
                sink.Rows(y, 1, row, 0);
            }
        }
        sink.End();
    });
}

}  // namespace hgm
