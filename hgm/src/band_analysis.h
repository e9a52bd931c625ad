#pragma once
// AnalysisSink: the analyses of hgm/picture_analysis.h fed by a decoder band by band, never
// holding the whole picture. Rows are turned into BGR888 bands (the decoder writes 24-bit rows
// straight into them) and each full band goes to a second thread, which counts it with the
// same tally and colour tables the whole-bitmap methods use, while the decoder fills the next.
// Rows of palette indices are counted as indices instead, each index's count then taken as its
// colour's, unless a band observer wants the BGR rows.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "color_counter.h"
#include "color_set.h"
#include "hgm/picture_analysis.h"
#include "histogram_tally.h"
#include "vcl/bgr_rows.h"
#include "vcl/picture_sink.h"

namespace hgm::detail {

// Zeroed bytes that start on a cache line: rows whose length is a multiple of 32 bytes then all
// start aligned, and libjpeg writes them with streaming stores instead of stalling on each line
// the worker thread read last.
class LineAlignedBytes {
  public:
    // `size` zero bytes in place of what was held.
    void Assign(std::size_t size) {
        data_.reset(static_cast<std::uint8_t*>(::operator new(size, kAlign)));
        std::memset(data_.get(), 0, size);
        size_ = size;
    }
    std::uint8_t* Data() noexcept { return data_.get(); }
    const std::uint8_t* Data() const noexcept { return data_.get(); }
    std::size_t Size() const noexcept { return size_; }

  private:
    static constexpr std::align_val_t kAlign{64};
    struct Free {
        void operator()(std::uint8_t* p) const noexcept { ::operator delete(p, kAlign); }
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_ = 0;
};

// One job at a time on a thread of its own, started with the first job.
class BandWorker {
  public:
    // Without a thread, each job runs in Post. A worker that `lingers` keeps looking for its next
    // job for that long before it sleeps (waking a sleeping thread takes tens of microseconds).
    explicit BandWorker(bool thread = true,
                        std::chrono::microseconds lingers = std::chrono::microseconds{0});
    ~BandWorker();
    BandWorker(const BandWorker&) = delete;
    BandWorker& operator=(const BandWorker&) = delete;

    // Waits for the job before, then starts this one.
    void Post(std::function<void()> job);
    // Waits for the job in hand; rethrows what it raised.
    void Wait();

  private:
    struct State;
    std::chrono::microseconds lingers_;
    std::unique_ptr<State> state_;
};

class AnalysisSink final : public vcl::TPictureSink {
  public:
    explicit AnalysisSink(const AnalysisOptions& options,
                          std::function<void(const vcl::TPictureLayout&)> onStart = {});
    ~AnalysisSink() override;

    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override;
    std::uint8_t* RowTarget(int y) override;
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override;
    void End() override;
    void Warning(const std::string& reason) override { result_.warnings.push_back(reason); }

    bool Complete() const noexcept { return complete_; }
    // The analysis, once Complete().
    PictureAnalysis Take() { return std::move(result_); }

  private:
    enum class Slot : std::uint8_t { Free, Targeted, Filled };
    struct Band {
        LineAlignedBytes pixels;
        std::vector<Slot> slots;
        std::vector<int> ys;
        int filled = 0;
        int targeted = 0;
        int nextFree = 0;
    };

    int TakeFreeSlot(Band& band) noexcept;
    // A decoder that asked for row y's target and delivers the row from memory of its own has
    // given the slot up (it found too few targets for its band, say).
    void ReleaseTarget(int y) noexcept;
    std::uint8_t* SlotRow(Band& band, int slot) noexcept {
        return band.pixels.Data() + slotBytes_ * static_cast<std::size_t>(slot);
    }
    // Hands the band to the worker; the last one (`here`), with nothing left to decode beside it,
    // is counted on this thread.
    void Flush(bool here = false);
    // Counts rows on the calling thread, the worker idle.
    void CountHere(const std::vector<const std::uint8_t*>& rows, const std::vector<int>& ys);
    void CountRows(const std::vector<const std::uint8_t*>& rows, const std::vector<int>& ys);
    // Passes rows to options_.onBand.
    void Observe(const std::vector<const std::uint8_t*>& rows, const std::vector<int>& ys) const;
    // Rows of a band counted here into tables of this thread's own.
    void CountHalfHere(const std::vector<const std::uint8_t*>& rows);
    void WaitForHelpers() noexcept;
    int HelperCount(const vcl::TPictureLayout& layout) const noexcept;
    void InPlace(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride);
    void CountIndices(const std::uint8_t* row) noexcept;
    // The tally, distinct count and top colours of the indices counted.
    void FinishIndices();

    AnalysisOptions options_;
    std::function<void(const vcl::TPictureLayout&)> onStart_;
    PictureAnalysis result_;
    int width_ = 0;
    std::size_t slotBytes_ = 0;
    std::unique_ptr<vcl::TBgrRows> convert_;
    std::unique_ptr<ChannelTally> tally_;
    std::unique_ptr<ColorSet> set_;
    std::unique_ptr<ColorCounter> counter_;
    // This thread's tables for bands counted in place, added to the worker's at the end.
    std::unique_ptr<ChannelTally> tallyHere_;
    std::unique_ptr<ColorSet> setHere_;
    // Threads of their own for more parts of a band counted in place, when the decoder works on
    // several (options.limits.Threads), each with tables of its own.
    struct Helper {
        BandWorker worker;
        std::unique_ptr<ChannelTally> tally;
        std::unique_ptr<ColorSet> set;
    };
    std::vector<std::unique_ptr<Helper>> helpers_;
    // Rows counted by a helper into its tables.
    void CountPart(Helper& helper, const std::uint8_t* const* rows, int count) const;
    Band bands_[2];
    int current_ = 0;
    std::vector<std::uint8_t> scratch_;  // one converted row, for rows counted here
    BandWorker worker_;
    // Palette rows counted as indices: index i's pixels in indexCounts_[i % 4][...], the four
    // sets breaking the chains of equal neighbours; its BGR colour at indexColours_[3 * i].
    int indexBits_ = 0;
    std::vector<std::array<std::uint64_t, 256>> indexCounts_;
    std::vector<std::uint8_t> indexColours_;
    // The picture fits one band: no row can be counted beside the decoding of another, so none
    // is handed to the worker, which then never starts a thread (a batch of small pictures
    // spent more time waking threads than counting).
    bool oneBand_ = false;
    bool complete_ = false;
};

// A pixel view's analysis when the options ask for the four counts alone (and alpha's, or its
// share): counted where its samples lie, without converting a row, a broadcast row or column
// once; a large picture is split into runs of pixels counted on threads of their own (when
// options.secondThread), each into tables of its own, added up at the end. The result equals
// the streamed analysis's in every field.
bool CountsViewDirectly(const AnalysisOptions& options) noexcept;
PictureAnalysis CountView(const StridedPixelView& view, const vcl::TPictureFacts& facts,
                          const AnalysisOptions& options);

}  // namespace hgm::detail
