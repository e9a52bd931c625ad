#pragma once
// MemoryBudget: how much memory the pictures of a batch may hold at once. Each file reserves its
// expected peak as soon as its header is read, before its pixels are decoded, and waits while the
// budget is taken by files before it; so more threads never mean more memory than the budget. A
// file that alone needs more than the whole budget is refused instead of waiting forever.
//
// Files are served in the order they ask, so a large one is not starved by small ones behind it.
// A thread holds one reservation at a time: asking for a second while holding one could wait for
// itself.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

#include "vcl/picture_sink.h"

namespace hgm::cli {

class MemoryBudget {
  public:
    explicit MemoryBudget(std::uint64_t bytes) : total_(bytes) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Bytes held for one file, given back when it is destroyed or released.
    class Reservation {
      public:
        Reservation() = default;
        ~Reservation() { Release(); }
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        std::uint64_t Bytes() const noexcept { return bytes_; }
        void Release() noexcept;

      private:
        friend class MemoryBudget;
        Reservation(MemoryBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
        MemoryBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    // Waits until `bytes` fit beside what other files hold, then holds them. Raises EOutOfMemory
    // "needs N MiB, more than the memory budget of M MiB" when they exceed the whole budget.
    Reservation Reserve(std::uint64_t bytes);

    std::uint64_t Total() const noexcept { return total_; }
    std::uint64_t InUse() const;
    std::uint64_t PeakInUse() const;  // the most ever held at once
    std::uint64_t Waiting() const;    // files waiting for their turn

  private:
    void GiveBack(std::uint64_t bytes) noexcept;

    const std::uint64_t total_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t used_ = 0;
    std::uint64_t peak_ = 0;
    std::uint64_t nextTicket_ = 0;  // order of arrival
    std::uint64_t serving_ = 0;     // the ticket whose turn it is
};

// What a command holds of one picture at its peak: whole pictures in the decoded format (the
// picture itself and any copies), 24-bit working copies the analyses make of it, and tables of a
// fixed size beyond the scratch every file has.
struct PeakShape {
    unsigned decoded = 1;
    unsigned working = 1;
    std::uint64_t tableBytes = 0;
};

// Scratch beyond the pictures: the colour set, charts, encoded outputs.
inline constexpr std::uint64_t kScratchBytes = std::uint64_t{4} << 20;

// The top colours' table of every colour there can be, a 32-bit count for each.
inline constexpr std::uint64_t kTopColourTableBytes = (std::uint64_t{1} << 24) * 4;

// The expected peak of one picture of `layout` (a working copy costs nothing when the picture is
// 24-bit already, since it is then shared), with what the decoder holds of its own.
std::uint64_t ExpectedPeakBytes(const vcl::TPictureLayout& layout, PeakShape shape);

// The expected peak of a picture analysed in bands (AnalyzeImage): a few bands of rows, the
// decoder's and the analysis's, whatever the picture's height, beside the scratch and tables,
// and what the decoder states it holds of its own (TPictureLayout::DecoderBytes: a whole frame
// for an interlaced PNG, say).
std::uint64_t StreamingPeakBytes(const vcl::TPictureLayout& layout, std::uint64_t tableBytes);

// For AnalyzeImage's PictureStart: reserves StreamingPeakBytes into `held`.
std::function<void(const vcl::TPictureLayout&)> ReserveStreamingAtStart(
    MemoryBudget& budget, MemoryBudget::Reservation& held, std::uint64_t tableBytes);

// "SIZE" with an optional suffix K, M or G (powers of 1024, any case, "B"/"iB" allowed after it),
// at least 1 byte; nullopt when malformed.
std::optional<std::uint64_t> ParseMemorySize(std::string_view text);

// Half of the physical memory, or of the control group's limit when that is lower.
std::uint64_t DefaultMemoryBudget();

}  // namespace hgm::cli
