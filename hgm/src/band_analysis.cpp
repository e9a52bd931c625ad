#include "band_analysis.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "level_stats.h"
#include "vcl/exception.h"

namespace hgm::detail {
namespace {

// Bands of about this many bytes: two of them and the tables stay far below a picture, and a
// band is long enough that handing it over costs nothing measurable.
constexpr std::size_t kBandBytes = std::size_t{512} << 10;
// A decoder's own 24-bit rows are counted where they are from this many rows in one call.
constexpr int kInPlaceRows = 8;
// A pixel view counted directly takes a thread for each this many pixels, up to kMostThreads:
// below it a thread's start costs more than its share of the counting saves.
constexpr std::uint64_t kPixelsPerThread = std::uint64_t{1} << 17;
constexpr unsigned kMostThreads = 8;
constexpr std::uint64_t kRunsPerThread = 2;
// A kept worker looks this long for its next picture's job before it sleeps: a batch's pictures
// come one after another, and a sleeping thread woke too late to share a picture of a million
// pixels on a busy machine.
constexpr std::chrono::microseconds kWorkerLingers{100};
// More threads counting one band than this gain nothing over the memory they read.
constexpr int kMostHelpers = 7;

}  // namespace

struct BandWorker::State {
    bool inline_ = false;  // no thread could be started: jobs run in Post
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> job;
    std::exception_ptr failure;
    bool busy = false;
    bool stop = false;
    std::chrono::microseconds lingers{0};
    std::atomic<bool> posted{false};  // busy, as read without the lock while lingering
    std::thread thread;

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (lingers.count() > 0 && !busy && !stop) {
                lock.unlock();
                const auto until = std::chrono::steady_clock::now() + lingers;
                while (!posted.load(std::memory_order_acquire) &&
                       std::chrono::steady_clock::now() < until) {
                    std::this_thread::yield();
                }
                lock.lock();
            }
            changed.wait(lock, [this] { return busy || stop; });
            if (!busy) return;
            posted.store(false, std::memory_order_relaxed);
            std::function<void()> next = std::move(job);
            lock.unlock();
            std::exception_ptr raised;
            try {
                next();
            } catch (...) {
                raised = std::current_exception();
            }
            lock.lock();
            if (raised && !failure) failure = raised;
            busy = false;
            changed.notify_all();
        }
    }
};

BandWorker::BandWorker(bool thread, std::chrono::microseconds lingers) : lingers_(lingers) {
    if (!thread) {
        state_ = std::make_unique<State>();
        state_->inline_ = true;
    }
}

BandWorker::~BandWorker() {
    if (!state_ || state_->inline_) return;
    {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [this] { return !state_->busy; });
        state_->stop = true;
    }
    state_->changed.notify_all();
    state_->thread.join();
}

void BandWorker::Post(std::function<void()> job) {
    if (!state_) {
        auto state = std::make_unique<State>();
        state->lingers = lingers_;
        try {
            state->thread = std::thread([s = state.get()] { s->Run(); });
        } catch (const std::system_error&) {
            // Threads are refused (a process limit, say): the bands are counted in turn here.
            state->inline_ = true;
        }
        state_ = std::move(state);
    }
    if (state_->inline_) {
        job();
        return;
    }
    Wait();
    {
        const std::lock_guard lock(state_->mutex);
        state_->job = std::move(job);
        state_->busy = true;
        state_->posted.store(true, std::memory_order_release);
    }
    state_->changed.notify_all();
}

void BandWorker::Wait() {
    if (!state_ || state_->inline_) return;
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return !state_->busy; });
    if (state_->failure) std::rethrow_exception(std::exchange(state_->failure, nullptr));
}

AnalysisSink::AnalysisSink(const AnalysisOptions& options,
                           std::function<void(const vcl::TPictureLayout&)> onStart)
    : options_(options), onStart_(std::move(onStart)), worker_(options.secondThread) {}

AnalysisSink::~AnalysisSink() {
    WaitForHelpers();
    try {
        worker_.Wait();
    } catch (...) {
        // A picture that failed is dropped whole; its worker's fault adds nothing to that.
    }
}

void AnalysisSink::WaitForHelpers() noexcept {
    for (const auto& helper : helpers_) {
        try {
            helper->worker.Wait();
        } catch (...) {
            // Raised again by the call that waits for its result; here it is only stopped.
        }
    }
}

void AnalysisSink::Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) {
    if (layout.Format == vcl::pfDevice) {
        throw vcl::EInvalidGraphic("a decoder delivered device-dependent rows");
    }
    const int helpers = HelperCount(layout);
    if (onStart_) {
        // The helpers' tables are held beside the decoder's memory: a budget sees them too.
        vcl::TPictureLayout held = layout;
        const std::uint64_t tables =
            static_cast<std::uint64_t>(helpers) * (sizeof(ChannelTally) + ColorSet::kWords * 8);
        held.DecoderBytes =
            held.DecoderBytes > UINT64_MAX - tables ? UINT64_MAX : held.DecoderBytes + tables;
        onStart_(held);
    }
    result_.facts = facts;
    result_.width = layout.Width;
    result_.height = layout.Height;
    result_.pixels =
        static_cast<std::uint64_t>(layout.Width) * static_cast<std::uint64_t>(layout.Height);
    width_ = layout.Width;
    convert_ = std::make_unique<vcl::TBgrRows>(layout);
    // 24-bit rows are written by the decoder into the band, so a slot is one of its rows.
    slotBytes_ = convert_->IsBgr() ? layout.RowBytes() : static_cast<std::size_t>(width_) * 3;
    if (width_ <= 0 || layout.Height <= 0) return;

    const int bits = vcl::BitsPerPixel(layout.Format);
    if (!options_.onBand && !layout.Palette.empty() && (bits == 1 || bits == 4 || bits == 8)) {
        // Every index's colour, converted as the rows would be: a row of all the indices.
        vcl::TPictureLayout all = layout;
        all.Width = 1 << bits;
        all.Height = 1;
        std::vector<std::uint8_t> indices(all.RowBytes(), 0);
        for (int i = 0; i < all.Width; ++i) {
            const int bit = i * bits;
            indices[static_cast<std::size_t>(bit / 8)] |=
                static_cast<std::uint8_t>(i << (8 - bits - bit % 8));
        }
        indexColours_.assign(static_cast<std::size_t>(all.Width) * 3, 0);
        vcl::TBgrRows(all).Convert(indices.data(), indexColours_.data());
        indexBits_ = bits;
        indexCounts_.assign(4, {});
        convert_.reset();
        return;
    }

    if (options_.counts) tally_ = std::make_unique<ChannelTally>();
    // Few pixels sort their keys; the colour set costs its 2 MiB whatever the picture.
    const bool counter = options_.topColors > 0 ||
                         (options_.distinct && result_.pixels <= ColorCounter::kSortPixels);
    if (counter) {
        counter_ = std::make_unique<ColorCounter>(result_.pixels);
    } else if (options_.distinct) {
        set_ = std::make_unique<ColorSet>();
    }
    const int rows =
        static_cast<int>(std::clamp<std::size_t>(kBandBytes / std::max<std::size_t>(slotBytes_, 1),
                                                 1, static_cast<std::size_t>(layout.Height)));
    oneBand_ = rows >= layout.Height;
    // A picture of one band never fills the second.
    for (std::size_t b = 0; b < (oneBand_ ? 1u : 2u); ++b) {
        Band& band = bands_[b];
        band.pixels.Assign(slotBytes_ * static_cast<std::size_t>(rows));
        band.slots.assign(static_cast<std::size_t>(rows), Slot::Free);
        band.ys.assign(static_cast<std::size_t>(rows), 0);
    }
    scratch_.assign(static_cast<std::size_t>(width_) * 3, 0);
    helpers_.clear();
    for (int h = 0; h < helpers; ++h) helpers_.push_back(std::make_unique<Helper>());
}

// Half the decoder's threads count parts of each band beside this one and the worker,
// for a picture of BGR rows larger than a band.
int AnalysisSink::HelperCount(const vcl::TPictureLayout& layout) const noexcept {
    const std::uint64_t bytes = static_cast<std::uint64_t>(std::max(layout.Width, 0)) * 3 *
                                static_cast<std::uint64_t>(std::max(layout.Height, 0));
    const int bits = vcl::BitsPerPixel(layout.Format);
    const bool indices = !layout.Palette.empty() && (bits == 1 || bits == 4 || bits == 8);
    const std::uint64_t pixels = static_cast<std::uint64_t>(std::max(layout.Width, 0)) *
                                 static_cast<std::uint64_t>(std::max(layout.Height, 0));
    if (!options_.secondThread || bytes <= kBandBytes || pixels < options_.limits.SplitPixels ||
        (indices && !options_.onBand)) {
        return 0;
    }
    return std::clamp(options_.limits.Threads / 2 - 1, 0, kMostHelpers);
}

int AnalysisSink::TakeFreeSlot(Band& band) noexcept {
    const int count = static_cast<int>(band.slots.size());
    while (band.nextFree < count &&
           band.slots[static_cast<std::size_t>(band.nextFree)] != Slot::Free)
        ++band.nextFree;
    return band.nextFree < count ? band.nextFree++ : -1;
}

void AnalysisSink::ReleaseTarget(int y) noexcept {
    Band& band = bands_[current_];
    if (band.targeted == 0) return;
    for (std::size_t s = 0; s < band.slots.size(); ++s) {
        if (band.slots[s] == Slot::Targeted && band.ys[s] == y) {
            band.slots[s] = Slot::Free;
            --band.targeted;
            band.nextFree = std::min(band.nextFree, static_cast<int>(s));
            return;
        }
    }
}

std::uint8_t* AnalysisSink::RowTarget(int y) {
    if (!convert_ || !convert_->IsBgr() || bands_[current_].slots.empty()) return nullptr;
    Band& band = bands_[current_];
    const int slot = TakeFreeSlot(band);
    if (slot < 0) return nullptr;
    band.slots[static_cast<std::size_t>(slot)] = Slot::Targeted;
    band.ys[static_cast<std::size_t>(slot)] = y;
    ++band.targeted;
    return SlotRow(band, slot);
}

void AnalysisSink::Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) {
    if (indexBits_ != 0) {
        for (int i = 0; i < count; ++i) CountIndices(first + stride * i);
        return;
    }
    if (!convert_ || count <= 0 || width_ <= 0) return;
    Band* band = &bands_[current_];
    const std::uint8_t* const begin = band->pixels.Data();
    const std::uint8_t* const end = begin + band->pixels.Size();
    if (convert_->IsBgr() && count >= kInPlaceRows && (first < begin || first >= end)) {
        InPlace(y, count, first, stride);
        return;
    }
    for (int i = 0; i < count; ++i) {
        band = &bands_[current_];
        const std::uint8_t* row = first + stride * i;
        const std::uint8_t* const own = band->pixels.Data();
        int slot = -1;
        if (row >= own && row < own + band->pixels.Size()) {
            const auto at = static_cast<std::size_t>(row - own);
            if (at % slotBytes_ == 0 && band->slots[at / slotBytes_] == Slot::Targeted) {
                slot = static_cast<int>(at / slotBytes_);
                --band->targeted;
            }
        }
        if (slot < 0) {
            ReleaseTarget(y + i);
            slot = TakeFreeSlot(*band);
            if (slot < 0) {
                // Every free slot is promised to rows the decoder still holds: count this one
                // here, between bands.
                worker_.Wait();
                const std::uint8_t* bgr = row;
                if (!convert_->IsBgr()) {
                    convert_->Convert(row, scratch_.data());
                    bgr = scratch_.data();
                }
                CountHere({bgr}, {y + i});
                continue;
            }
            convert_->Convert(row, SlotRow(*band, slot));
        }
        band->slots[static_cast<std::size_t>(slot)] = Slot::Filled;
        band->ys[static_cast<std::size_t>(slot)] = y + i;
        ++band->filled;
        if (band->filled == static_cast<int>(band->slots.size())) Flush();
    }
}

// The decoder's own BGR888 rows, valid during this call only: the worker counts the first half
// (and every row into the colour counter, which is too large to have twice) while this thread
// counts the second half into tables of its own; both are done before the call returns.
void AnalysisSink::InPlace(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) {
    std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(count));
    std::vector<int> ys(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ReleaseTarget(y + i);
        rows[static_cast<std::size_t>(i)] = first + stride * i;
        ys[static_cast<std::size_t>(i)] = y + i;
    }
    if (oneBand_) {
        CountRows(rows, ys);
        return;
    }
    // Parts of the rows: the worker's first, then each helper's, then this thread's.
    const std::size_t parts = helpers_.size() + 2;
    const auto partStart = [&](std::size_t part) {
        return static_cast<std::ptrdiff_t>(part * rows.size() / parts);
    };
    const std::ptrdiff_t half = partStart(1);
    const std::vector<const std::uint8_t*> mine(rows.begin() + partStart(parts - 1), rows.end());
    worker_.Post([this, &rows, half] {
        const std::vector<const std::uint8_t*> theirs(rows.begin(), rows.begin() + half);
        if (tally_) {
            for (const std::uint8_t* row : theirs) tally_->AddBgrRow(row, width_);
        }
        const auto rowAt = [&](int i) { return rows[static_cast<std::size_t>(i)]; };
        if (set_) set_->AddRows(rowAt, width_, static_cast<int>(half));
        if (counter_) counter_->AddRows(rowAt, width_, static_cast<int>(rows.size()));
    });
    try {
        for (std::size_t h = 0; h < helpers_.size(); ++h) {
            const std::ptrdiff_t begin = partStart(h + 1);
            const auto n = static_cast<int>(partStart(h + 2) - begin);
            Helper& helper = *helpers_[h];
            const std::uint8_t* const* part = rows.data() + begin;
            helper.worker.Post([this, &helper, part, n] { CountPart(helper, part, n); });
        }
        CountHalfHere(mine);
        Observe(rows, ys);
    } catch (...) {
        // The threads read these rows: they must outlive their jobs.
        WaitForHelpers();
        worker_.Wait();
        throw;
    }
    for (const auto& helper : helpers_) helper->worker.Wait();
    worker_.Wait();
}

void AnalysisSink::CountPart(Helper& helper, const std::uint8_t* const* rows, int count) const {
    if (tally_) {
        if (!helper.tally) helper.tally = std::make_unique<ChannelTally>();
        for (int i = 0; i < count; ++i) helper.tally->AddBgrRow(rows[i], width_);
    }
    if (set_) {
        if (!helper.set) helper.set = std::make_unique<ColorSet>();
        helper.set->AddRows([rows](int i) { return rows[i]; }, width_, count);
    }
}

void AnalysisSink::CountHalfHere(const std::vector<const std::uint8_t*>& rows) {
    if (tally_) {
        if (!tallyHere_) tallyHere_ = std::make_unique<ChannelTally>();
        for (const std::uint8_t* row : rows) tallyHere_->AddBgrRow(row, width_);
    }
    if (set_) {
        if (!setHere_) setHere_ = std::make_unique<ColorSet>();
        setHere_->AddRows([&rows](int i) { return rows[static_cast<std::size_t>(i)]; }, width_,
                          static_cast<int>(rows.size()));
    }
}

void AnalysisSink::Flush(bool here) {
    Band& full = bands_[current_];
    worker_.Wait();  // the other band is free again
    current_ = 1 - current_;
    Band& next = bands_[current_];
    std::fill(next.slots.begin(), next.slots.end(), Slot::Free);
    next.filled = next.targeted = next.nextFree = 0;

    auto rows = std::make_shared<std::vector<const std::uint8_t*>>();
    auto ys = std::make_shared<std::vector<int>>();
    for (std::size_t s = 0; s < full.slots.size(); ++s) {
        if (full.slots[s] != Slot::Filled) continue;
        rows->push_back(SlotRow(full, static_cast<int>(s)));
        ys->push_back(full.ys[s]);
    }
    if (here || oneBand_) {
        CountRows(*rows, *ys);
        return;
    }
    worker_.Post([this, rows, ys] { CountRows(*rows, *ys); });
}

void AnalysisSink::CountHere(const std::vector<const std::uint8_t*>& rows,
                             const std::vector<int>& ys) {
    CountRows(rows, ys);
}

void AnalysisSink::CountRows(const std::vector<const std::uint8_t*>& rows,
                             const std::vector<int>& ys) {
    const auto rowAt = [&rows](int i) { return rows[static_cast<std::size_t>(i)]; };
    const int height = static_cast<int>(rows.size());
    if (tally_) {
        for (const std::uint8_t* row : rows) tally_->AddBgrRow(row, width_);
    }
    if (set_) set_->AddRows(rowAt, width_, height);
    if (counter_) counter_->AddRows(rowAt, width_, height);
    Observe(rows, ys);
}

void AnalysisSink::Observe(const std::vector<const std::uint8_t*>& rows,
                           const std::vector<int>& ys) const {
    if (options_.onBand) options_.onBand(BgrBand{rows, ys, width_});
}

void AnalysisSink::CountIndices(const std::uint8_t* row) noexcept {
    auto& a = indexCounts_[0];
    auto& b = indexCounts_[1];
    auto& c = indexCounts_[2];
    auto& d = indexCounts_[3];
    int x = 0;
    if (indexBits_ == 8) {
        for (; x + 4 <= width_; x += 4) {
            ++a[row[x]];
            ++b[row[x + 1]];
            ++c[row[x + 2]];
            ++d[row[x + 3]];
        }
        for (; x < width_; ++x) ++a[row[x]];
        return;
    }
    const int mask = (1 << indexBits_) - 1;
    for (; x < width_; ++x) {
        const int bit = x * indexBits_;
        ++indexCounts_[static_cast<std::size_t>(x & 3)][static_cast<std::size_t>(
            (row[bit / 8] >> (8 - indexBits_ - bit % 8)) & mask)];
    }
}

void AnalysisSink::FinishIndices() {
    // Each colour's pixels, over the indices that have it (a palette may repeat a colour).
    std::vector<ColorCount> colours;
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint64_t n =
            indexCounts_[0][i] + indexCounts_[1][i] + indexCounts_[2][i] + indexCounts_[3][i];
        if (n == 0) continue;
        const std::uint8_t* bgr = indexColours_.data() + 3 * i;
        if (options_.counts) {
            if (!tally_) tally_ = std::make_unique<ChannelTally>();
            tally_->AddPixels(bgr[0], bgr[1], bgr[2], static_cast<std::uint32_t>(n));
        }
        colours.push_back(
            {(std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0], n});
    }
    std::sort(colours.begin(), colours.end(),
              [](const ColorCount& l, const ColorCount& r) { return l.color < r.color; });
    std::vector<ColorCount> merged;
    for (const ColorCount& c : colours) {
        if (!merged.empty() && merged.back().color == c.color) {
            merged.back().count += c.count;
        } else {
            merged.push_back(c);
        }
    }
    if (options_.distinct || options_.topColors > 0) {
        result_.distinct = static_cast<std::int32_t>(merged.size());
    }
    if (options_.topColors > 0) {
        std::sort(merged.begin(), merged.end(), [](const ColorCount& l, const ColorCount& r) {
            return l.count != r.count ? l.count > r.count : l.color < r.color;
        });
        merged.resize(std::min(merged.size(), options_.topColors));
        result_.top = std::move(merged);
    }
}

void AnalysisSink::End() {
    if (indexBits_ != 0) FinishIndices();
    if (convert_ && bands_[current_].filled > 0) Flush(true);
    for (const auto& helper : helpers_) helper->worker.Wait();
    worker_.Wait();
    if (options_.counts) {
        result_.counts = {};
        if (tally_) tally_->AddTo(result_.counts);
        if (tallyHere_) tallyHere_->AddTo(result_.counts);
        for (const auto& helper : helpers_) {
            if (helper->tally) helper->tally->AddTo(result_.counts);
        }
        result_.stats = ComputeFourLevelStats(result_.counts);
    }
    if ((options_.topColors > 0 || options_.distinct) && indexBits_ == 0) {
        if (counter_) {
            TopColors top = counter_->Finish(options_.topColors);
            result_.distinct = top.distinct;
            if (options_.topColors > 0) result_.top = std::move(top.top);
        } else if (set_) {
            if (setHere_) set_->Merge(*setHere_);
            for (const auto& helper : helpers_) {
                if (helper->set) set_->Merge(*helper->set);
            }
            result_.distinct = set_->Count();
        } else {
            result_.distinct = 0;  // an empty picture
        }
    }
    complete_ = true;
}

}  // namespace hgm::detail

namespace hgm::detail {
namespace {

// A view's counts: red, green, blue, bright, and alpha's when it has four channels.
struct ViewCounts {
    std::array<LevelCounts, 4>& channels;
    LevelCounts& alpha;

    void Add(const std::array<LevelCounts, 4>& moreChannels,
             const LevelCounts& moreAlpha) const noexcept {
        for (std::size_t c = 0; c < channels.size(); ++c) {
            for (std::size_t v = 0; v < 256; ++v) channels[c][v] += moreChannels[c][v];
        }
        for (std::size_t v = 0; v < 256; ++v) alpha[v] += moreAlpha[v];
    }
    void Scale(std::uint64_t times) const noexcept {
        for (LevelCounts& counts : channels) {
            for (std::uint64_t& n : counts) n *= times;
        }
        for (std::uint64_t& n : alpha) n *= times;
    }
};

// Pixels [first, last) of the view, in row order, counted into tables of their own and then
// added to `counts`.
void CountRun(const StridedPixelView& view, std::uint64_t first, std::uint64_t last,
              const ViewCounts& counts) {
    std::optional<ChannelTally> colours;
    std::optional<LevelTally> grey;
    std::optional<LevelTally> alpha;
    if (view.channels == 1) {
        grey.emplace();
    } else {
        colours.emplace();
        if (view.channels == 4) alpha.emplace();
    }
    const auto width = static_cast<std::uint64_t>(view.width);
    while (first < last) {
        const std::uint64_t y = first / width;
        const std::uint64_t x = first % width;
        const auto n = static_cast<int>(std::min(width - x, last - first));
        const std::uint8_t* const p = view.data + view.rowStride * static_cast<std::ptrdiff_t>(y) +
                                      view.pixelStride * static_cast<std::ptrdiff_t>(x);
        if (grey) {
            grey->AddRow(p, n, view.pixelStride);
        } else {
            colours->AddRgbRow(p, n, view.pixelStride, view.sampleStride);
            if (alpha) alpha->AddRow(p + 3 * view.sampleStride, n, view.pixelStride);
        }
        first += static_cast<std::uint64_t>(n);
    }
    if (grey) {
        // A grey level v is red, green and blue v, and its brightness (3v) div 3 is v.
        for (LevelCounts& channel : counts.channels) grey->AddTo(channel);
    } else {
        colours->AddTo(counts.channels);
        if (alpha) alpha->AddTo(counts.alpha);
    }
}

// Threads kept from one picture to the next for the runs of directly counted views: starting a
// thread and ending it again cost more than counting a picture of a million pixels. A worker
// is taken by one analysis at a time to post its job; analyses on several threads at once share
// at most kMostThreads - 1 of them, and one that finds none idle counts on its own thread.
class RunWorkers {
  public:
    // The process's own: a child forked from a process that had workers has none of their
    // threads, and starts workers of its own (the parent's are kept, never touched again).
    static RunWorkers& Shared() {
        static std::atomic<RunWorkers*> shared{nullptr};
        const pid_t pid = getpid();
        RunWorkers* current = shared.load(std::memory_order_acquire);
        while (current == nullptr || current->pid_ != pid) {
            auto fresh = std::make_unique<RunWorkers>(pid, current);
            if (shared.compare_exchange_weak(current, fresh.get(), std::memory_order_acq_rel)) {
                current = fresh.release();  // lives as long as the process
            }
        }
        return *current;
    }

    RunWorkers(pid_t pid, RunWorkers* parent) noexcept : pid_(pid), parent_(parent) {}

    // Up to `wanted` idle workers, started as needed.
    std::vector<BandWorker*> Take(std::size_t wanted) {
        const std::lock_guard hold(mutex_);
        while (idle_.size() < wanted && all_.size() < kMostThreads - 1) {
            all_.push_back(std::make_unique<BandWorker>(true, kWorkerLingers));
            idle_.push_back(all_.back().get());
        }
        const std::size_t taken = std::min(wanted, idle_.size());
        std::vector<BandWorker*> workers(idle_.end() - static_cast<std::ptrdiff_t>(taken),
                                         idle_.end());
        idle_.resize(idle_.size() - taken);
        return workers;
    }
    void Give(const std::vector<BandWorker*>& workers) {
        const std::lock_guard hold(mutex_);
        idle_.insert(idle_.end(), workers.begin(), workers.end());
    }

  private:
    const pid_t pid_;
    [[maybe_unused]] RunWorkers* const parent_;  // the pool of the process this one was forked from
    std::mutex mutex_;
    std::vector<std::unique_ptr<BandWorker>> all_;
    std::vector<BandWorker*> idle_;
};

// Workers taken for one view's runs and given back once their jobs are posted: a job holds what
// it reads (see SharedRuns), and a worker's next job waits for the one before.
class TakenWorkers {
  public:
    explicit TakenWorkers(std::size_t wanted)
        : pool_(RunWorkers::Shared()), workers_(pool_.Take(wanted)) {}
    ~TakenWorkers() { pool_.Give(workers_); }
    TakenWorkers(const TakenWorkers&) = delete;
    TakenWorkers& operator=(const TakenWorkers&) = delete;

    std::size_t Size() const noexcept { return workers_.size(); }
    BandWorker& operator[](std::size_t i) noexcept { return *workers_[i]; }

  private:
    RunWorkers& pool_;
    std::vector<BandWorker*> workers_;
};

// The runs of one view, each counted into tables of its own by whichever thread takes it first,
// the caller's among them: a worker that wakes late (a busy machine) finds every run taken and
// leaves, and the caller waits only for runs being counted. Held by the caller and by every job
// posted; the last of them to let go frees it.
class SharedRuns {
  public:
    SharedRuns(const StridedPixelView& view, std::uint64_t pixels, std::uint64_t runs)
        : view_(view), pixels_(pixels), runs_(runs), parts_(runs) {}

    // Counts runs until none is left to take.
    void Take() {
        for (;;) {
            const std::uint64_t r = next_.fetch_add(1);
            if (r >= runs_) return;
            Part& part = parts_[r];
            CountRun(view_, Bound(r), Bound(r + 1), ViewCounts{part.channels, part.alpha});
            const std::lock_guard hold(mutex_);
            if (++counted_ == runs_) done_.notify_all();
        }
    }
    // Once every run is counted, adds them to `counts`.
    void AddTo(const ViewCounts& counts) {
        std::unique_lock hold(mutex_);
        done_.wait(hold, [this] { return counted_ == runs_; });
        for (const Part& part : parts_) counts.Add(part.channels, part.alpha);
    }

  private:
    struct Part {
        std::array<LevelCounts, 4> channels{};
        LevelCounts alpha{};
    };

    // Run r is pixels [pixels * r / runs, pixels * (r + 1) / runs).
    std::uint64_t Bound(std::uint64_t r) const noexcept {
        return pixels_ / runs_ * r + pixels_ % runs_ * r / runs_;  // no product of pixels wraps
    }

    const StridedPixelView view_;
    const std::uint64_t pixels_;
    const std::uint64_t runs_;
    std::vector<Part> parts_;
    std::atomic<std::uint64_t> next_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    std::uint64_t counted_ = 0;
};

// Counts the view into `counts`, which hold none yet.
void CountPixels(const StridedPixelView& view, bool threads, const ViewCounts& counts) {
    // A broadcast row is counted once for every row, a broadcast column (a row of one pixel
    // repeated) as the column of its first pixels once for every column.
    if (view.height > 1 && view.rowStride == 0) {
        StridedPixelView row = view;
        row.height = 1;
        CountPixels(row, threads, counts);
        counts.Scale(static_cast<std::uint64_t>(view.height));
        return;
    }
    if (view.width > 1 && view.pixelStride == 0) {
        StridedPixelView column = view;
        column.width = view.height;
        column.height = 1;
        column.pixelStride = view.rowStride;
        CountPixels(column, threads, counts);
        counts.Scale(static_cast<std::uint64_t>(view.width));
        return;
    }
    const std::uint64_t pixels =
        static_cast<std::uint64_t>(view.width) * static_cast<std::uint64_t>(view.height);
    std::uint64_t wanted = 1;
    if (threads) {
        const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
        wanted =
            std::clamp<std::uint64_t>(pixels / kPixelsPerThread, 1, std::min(kMostThreads, cores));
    }
    if (wanted == 1) {
        CountRun(view, 0, pixels, counts);
        return;
    }
    // More runs than threads, so that the threads that start first take over from any that
    // start late.
    const auto runs = std::make_shared<SharedRuns>(view, pixels, wanted * kRunsPerThread);
    {
        TakenWorkers workers(wanted - 1);
        for (std::size_t w = 0; w < workers.Size(); ++w) workers[w].Post([runs] { runs->Take(); });
    }
    runs->Take();
    runs->AddTo(counts);
}

}  // namespace

bool CountsViewDirectly(const AnalysisOptions& options) noexcept {
    return options.counts && !options.distinct && options.topColors == 0 &&
           options.dominantColors == 0 && options.channels.empty() && !options.region.crop &&
           !options.region.mask && !options.onBand && options.alpha != AlphaMode::Skip &&
           options.depth == 8;
}

PictureAnalysis CountView(const StridedPixelView& view, const vcl::TPictureFacts& facts,
                          const AnalysisOptions& options) {
    PictureAnalysis result;
    LevelCounts alpha{};
    CountPixels(view, options.secondThread, ViewCounts{result.counts, alpha});
    result.facts = facts;
    result.width = view.width;
    result.height = view.height;
    result.pixels =
        static_cast<std::uint64_t>(view.width) * static_cast<std::uint64_t>(view.height);
    result.stats = ComputeFourLevelStats(result.counts);
    if (view.channels == 4) {
        AlphaShare share;
        share.transparent = alpha[0];
        for (std::size_t a = 1; a < 255; ++a) share.translucent += alpha[a];
        result.alpha = share;
    }
    if (options.alpha == AlphaMode::Channel) {
        if (view.channels != 4) alpha[255] = result.pixels;
        result.alphaStats = ComputeLevelStats(alpha);
        result.alphaCounts = alpha;
    }
    return result;
}

}  // namespace hgm::detail
