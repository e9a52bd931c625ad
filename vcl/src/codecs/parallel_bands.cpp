/*
 * Worker threads claim pieces in file order from one shared counter and decode them into a ring of
 * band buffers, while the calling thread waits for each band in turn, delivers it and so frees its
 * buffer for a later band. One mutex guards the counters, and one condition variable announces
 * finished bands, deliveries and stopping; decoding and delivery run with the mutex released. A
 * failure is stored with its piece and raised when the calling thread comes to that band, so the
 * bands before it are still delivered.
 */
#include "codecs/parallel_bands.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "codecs/decoder_support.h"

namespace vcl {
namespace {

struct Slot {
    // Not zeroed: each piece writes its rows' pixels, and the padding is cleared on delivery.
    // Touching a band's memory is left to the threads that decode into it.
    std::unique_ptr<std::uint8_t[]> rows;
    int remaining = 0;  // pieces not finished
    std::vector<std::vector<std::string>> warnings;
    std::vector<std::exception_ptr> failures;
};

class Pipeline {
  public:
    Pipeline(const ParallelBandsPlan& plan, const PieceDecoder& decode)
        : plan_(plan),
          decode_(decode),
          bands_((plan.height + plan.bandRows - 1) / plan.bandRows),
          pieces_(static_cast<std::int64_t>(bands_) * plan.piecesPerBand),
          slots_(static_cast<std::size_t>(std::max(plan.slots, 1))) {}

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    ~Pipeline() {
        {
            // Set under the lock, or a worker that has just tested its condition could miss the
            // notification, sleep on and keep join() from returning. Pieces already being decoded
            // are finished first.
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void Run(const BandDeliverer& deliver) {
        // The calling thread delivers, and decodes only when no other thread could start: a
        // piece in its hands would hold up every band after it.
        for (int t = 1; t <= plan_.threads; ++t) {
            try {
                threads_.emplace_back([this, t] { Work(t); });
            } catch (const std::system_error&) {
                break;  // refused: the threads started so far, the calling one at least
            }
        }
        for (int b = 0; b < bands_; ++b) {
            std::unique_lock lock(mutex_);
            Slot& slot = SlotOf(b);
            // A slot that is unused or still holds an earlier finished band also has `remaining`
            // at 0, so started_ must show that band b itself has begun.
            while (!(started_ > b && slot.remaining == 0)) {
                if (threads_.empty() && CanTake()) {
                    RunPiece(lock, 0);
                } else {
                    changed_.wait(lock);
                }
            }
            for (std::exception_ptr& failure : slot.failures) {
                if (failure) {
                    stop_ = true;
                    lock.unlock();
                    changed_.notify_all();
                    std::rethrow_exception(failure);
                }
            }
            // The slot can be read without the lock from here: no piece of a later band may take
            // it until delivered_ passes b.
            lock.unlock();
            std::vector<std::string> warnings;
            for (std::vector<std::string>& w : slot.warnings) {
                for (std::string& text : w) warnings.push_back(std::move(text));
            }
            const BandRows rows = RowsOf(b);
            if (plan_.pixelBytes < plan_.rowBytes) {
                for (int i = 0; i < rows.count; ++i) {
                    std::memset(rows.Row(i) + plan_.pixelBytes, 0,
                                plan_.rowBytes - plan_.pixelBytes);
                }
            }
            deliver(rows, warnings);
            lock.lock();
            delivered_ = b + 1;
            lock.unlock();
            changed_.notify_all();
        }
    }

  private:
    Slot& SlotOf(int band) { return slots_[static_cast<std::size_t>(band) % slots_.size()]; }

    // The last band may be short: with height 100 and bandRows 32 there are 4 bands, and band 3
    // has y 96 and count 4.
    BandRows RowsOf(int band) {
        BandRows rows;
        rows.y = band * plan_.bandRows;
        rows.count = std::min(plan_.bandRows, plan_.height - rows.y);
        rows.first = SlotOf(band).rows.get();
        rows.stride = static_cast<std::ptrdiff_t>(plan_.rowBytes);
        return rows;
    }

    // Under the lock: whether a piece may be started (its band has a slot, no band before it
    // failed).
    bool CanTake() const {
        if (stop_ || next_ >= pieces_) return false;
        const auto band = static_cast<int>(next_ / plan_.piecesPerBand);
        // With 2 slots and delivered_ at 3, bands 3 and 4 may start, but band 5 would overwrite
        // band 3. The failed band's own remaining pieces still start, since Run waits until that
        // band's count reaches 0.
        return band < delivered_ + static_cast<int>(slots_.size()) && band <= failedBand_;
    }

    // Under the lock, released while the piece is decoded.
    void RunPiece(std::unique_lock<std::mutex>& lock, int thread) {
        const std::int64_t ordinal = next_++;
        const auto band = static_cast<int>(ordinal / plan_.piecesPerBand);
        const auto piece = static_cast<int>(ordinal % plan_.piecesPerBand);
        Slot& slot = SlotOf(band);
        // Ordinals are handed out in order under the lock, so piece 0 resets the slot before
        // another piece of its band uses it.
        if (piece == 0) {
            const std::size_t bytes = plan_.rowBytes * static_cast<std::size_t>(plan_.bandRows);
            if (!slot.rows) slot.rows.reset(new std::uint8_t[bytes]);
            slot.remaining = plan_.piecesPerBand;
            slot.warnings.assign(static_cast<std::size_t>(plan_.piecesPerBand), {});
            slot.failures.assign(static_cast<std::size_t>(plan_.piecesPerBand), nullptr);
            started_ = band + 1;
        }
        const BandRows rows = RowsOf(band);
        lock.unlock();
        std::vector<std::string> warnings;
        std::exception_ptr failure;
        // An exception leaving a worker would end the program, and the piece must be counted down
        // even when it fails.
        try {
            warnings = decode_(thread, piece, rows);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        slot.warnings[static_cast<std::size_t>(piece)] = std::move(warnings);
        if (failure) {
            slot.failures[static_cast<std::size_t>(piece)] = failure;
            // A later band can fail first: if band 5 fails and then band 4, this becomes 4.
            failedBand_ = std::min(failedBand_, band);
        }
        if (--slot.remaining == 0) changed_.notify_all();
    }

    void Work(int thread) {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stop_ || next_ >= pieces_ || CanTake(); });
            // Woken with nothing to take means stopped or out of pieces; a full ring or a failed
            // band keeps the worker waiting instead.
            if (!CanTake()) return;
            RunPiece(lock, thread);
        }
    }

    const ParallelBandsPlan plan_;
    const PieceDecoder& decode_;
    const int bands_;
    // 64 bits, since bands times pieces can exceed an int. Initialized from bands_, which must
    // stay declared before it.
    const std::int64_t pieces_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t next_ = 0;  // the next piece to start, counted over all bands
    int started_ = 0;        // bands whose first piece was started
    int delivered_ = 0;      // bands delivered
    int failedBand_ = INT32_MAX;
    bool stop_ = false;
};

}  // namespace

// Clamps slots as Pipeline does: 2 slots of 64 rows of 3000 bytes give 384000.
std::uint64_t ParallelBandsBytes(const ParallelBandsPlan& plan) noexcept {
    return SaturatingProduct({static_cast<std::uint64_t>(std::max(plan.slots, 1)),
                              static_cast<std::uint64_t>(std::max(plan.bandRows, 0)),
                              plan.rowBytes});
}

void DecodeBandsInParallel(const ParallelBandsPlan& plan, const PieceDecoder& decode,
                           const BandDeliverer& deliver) {
    // Bands and pieces are divisors in Pipeline, so zero must not reach it; `deliver` is then not
    // called.
    if (plan.height <= 0 || plan.bandRows <= 0 || plan.piecesPerBand <= 0) return;
    Pipeline pipeline(plan, decode);
    pipeline.Run(deliver);
}

}  // namespace vcl
