/*
 * Limits how much picture memory is held at once and estimates what a picture will need. Reserve
 * hands out a Reservation once the caller's ticket comes up and its bytes fit; releasing or
 * destroying it returns them through GiveBack, which wakes the waiters. The estimates saturate at
 * the largest 64-bit value, so an absurd layout asks for a huge amount rather than wrapping to a
 * small one. The mutex guards the counters, and the budget must outlive its reservations, which
 * point back to it.
 */
#include "cli/memory_budget.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <string>

#include "vcl/ascii_text.h"
#include "vcl/exception.h"
#include "vcl/pixel_format.h"

namespace hgm::cli {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b) {
    // Dividing first detects the overflow without causing it; a zero b skips the division and
    // gives 0.
    return b != 0 && a > kMax / b ? kMax : a * b;
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > kMax - b ? kMax : a + b;
}

std::uint64_t PictureBytes(int bitCount, int width, int height) {
    const auto row = vcl::BytesPerRow(bitCount, std::max(width, 0));
    // A row size that cannot be had counts as the largest amount, not as nothing.
    if (!row) return kMax;
    return SaturatingMultiply(*row, static_cast<std::uint64_t>(std::max(height, 0)));
}

// A control group's memory.max ("max" or bytes), when the process runs in one.
std::optional<std::uint64_t> ControlGroupLimit() {
    std::ifstream file("/sys/fs/cgroup/memory.max");
    std::string text;
    if (!(file >> text) || text.empty() || text == "max") return std::nullopt;
    // A limit that does not parse, 0 included, is treated as no limit.
    return ParseMemorySize(text);
}

}  // namespace

MemoryBudget::Reservation::Reservation(Reservation&& other) noexcept
    : budget_(other.budget_), bytes_(other.bytes_) {
    // Emptying the source keeps its destructor from giving the same bytes back a second time.
    other.budget_ = nullptr;
    other.bytes_ = 0;
}

MemoryBudget::Reservation& MemoryBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        // What this reservation held goes back first; overwriting bytes_ without that would leave
        // it counted in used_ for good.
        Release();
        budget_ = other.budget_;
        bytes_ = other.bytes_;
        other.budget_ = nullptr;
        other.bytes_ = 0;
    }
    return *this;
}

void MemoryBudget::Reservation::Release() noexcept {
    if (budget_ != nullptr) budget_->GiveBack(bytes_);
    budget_ = nullptr;
    bytes_ = 0;
}

MemoryBudget::Reservation MemoryBudget::Reserve(std::uint64_t bytes) {
    // This has to come before a ticket is drawn: a request that can never fit would stay at the
    // head of the line and block every ticket after it.
    if (bytes > total_) {
        throw vcl::EOutOfMemory("needs " + std::to_string((bytes + kMiB - 1) / kMiB) +
                                " MiB, more than the memory budget of " +
                                std::to_string(total_ / kMiB) + " MiB");
    }
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    // Both conditions must hold, so a small request waits behind a large one even if it would fit:
    // with 60 of 100 used, a ticket for 50 holds up the later one for 10.
    changed_.wait(lock, [&] { return serving_ == ticket && used_ + bytes <= total_; });
    ++serving_;
    used_ += bytes;
    peak_ = std::max(peak_, used_);
    lock.unlock();
    changed_.notify_all();  // the next in line may fit too
    return Reservation(this, bytes);
}

void MemoryBudget::GiveBack(std::uint64_t bytes) noexcept {
    {
        const std::lock_guard lock(mutex_);
        used_ -= bytes;
    }
    // Only the waiter whose turn it is can go on, and waking a single thread might pick another,
    // so all are woken.
    changed_.notify_all();
}

std::uint64_t MemoryBudget::InUse() const {
    const std::lock_guard lock(mutex_);
    return used_;
}

std::uint64_t MemoryBudget::PeakInUse() const {
    const std::lock_guard lock(mutex_);
    return peak_;
}

std::uint64_t MemoryBudget::Waiting() const {
    const std::lock_guard lock(mutex_);
    // Tickets drawn less tickets served: 5 drawn and 3 served leave 2 waiting.
    return nextTicket_ - serving_;
}

std::uint64_t ExpectedPeakBytes(const vcl::TPictureLayout& layout, PeakShape shape) {
    const std::uint64_t decoded = PictureBytes(layout.BitCount(), layout.Width, layout.Height);
    const std::uint64_t working =
        layout.Format == vcl::pf24bit ? 0 : PictureBytes(24, layout.Width, layout.Height);
    return SaturatingAdd(
        SaturatingAdd(SaturatingMultiply(decoded, shape.decoded),
                      SaturatingMultiply(working, shape.working)),
        SaturatingAdd(SaturatingAdd(kScratchBytes, shape.tableBytes), layout.DecoderBytes));
}

std::uint64_t StreamingPeakBytes(const vcl::TPictureLayout& layout, std::uint64_t tableBytes) {
    // Two bands of the analysis and the decoder's own, each of at least two rows of the wider
    // of the decoded and the 24-bit row.
    constexpr std::uint64_t kBandBytes = std::uint64_t{512} << 10;
    // With 1000 rows of 3000 bytes, two rows are below 512 KiB and the picture is above it, so a
    // band is 512 KiB; four bands and the 4 MiB of scratch make 6 MiB before tables and decoder.
    const std::uint64_t row = std::max(PictureBytes(layout.BitCount(), layout.Width, 1),
                                       PictureBytes(24, layout.Width, 1));
    // A band holds no more than the picture.
    const std::uint64_t band =
        std::min(std::max(kBandBytes, SaturatingMultiply(row, 2)),
                 SaturatingMultiply(row, static_cast<std::uint64_t>(std::max(layout.Height, 0))));
    // Beside them, what the decoder holds of its own: a whole frame, for some files.
    return SaturatingAdd(SaturatingAdd(SaturatingMultiply(band, 4), layout.DecoderBytes),
                         SaturatingAdd(kScratchBytes, tableBytes));
}

std::function<void(const vcl::TPictureLayout&)> ReserveStreamingAtStart(
    MemoryBudget& budget, MemoryBudget::Reservation& held, std::uint64_t tableBytes) {
    // Budget and reservation are captured by reference and must outlive the returned function.
    // Reserve runs before the assignment releases what held had, so held should be empty when this
    // is called.
    return [&budget, &held, tableBytes](const vcl::TPictureLayout& layout) {
        held = budget.Reserve(StreamingPeakBytes(layout, tableBytes));
    };
}

std::optional<std::uint64_t> ParseMemorySize(std::string_view text) {
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        ++digits;
    }
    if (digits == 0 || digits > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    }
    const std::string suffix = vcl::LowerAsciiText(text.substr(digits));
    int shift = -1;
    if (suffix.empty() || suffix == "b") shift = 0;
    const char units[] = {'k', 'm', 'g'};
    for (int i = 0; i < 3; ++i) {
        const std::string unit(1, units[i]);
        if (suffix == unit || suffix == unit + "b" || suffix == unit + "ib") shift = 10 * (i + 1);
    }
    if (shift < 0) return std::nullopt;
    // Comparing with the shifted maximum first keeps high bits from being lost below. "2GiB" gives
    // value 2 and shift 30, hence 2147483648.
    if (value == 0 || value > (kMax >> shift)) return std::nullopt;
    return value << shift;
}

std::uint64_t DefaultMemoryBudget() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    std::uint64_t memory = pages > 0 && pageSize > 0
                               ? SaturatingMultiply(static_cast<std::uint64_t>(pages),
                                                    static_cast<std::uint64_t>(pageSize))
                               : std::uint64_t{8} << 30;  // cannot tell: assume a small machine
    if (const auto limit = ControlGroupLimit()) memory = std::min(memory, *limit);
    // Halving a limit of 1 byte gives 0, so the result is raised to at least 1.
    return std::max<std::uint64_t>(memory / 2, 1);
}

}  // namespace hgm::cli
