/*
 * Counts the marked bits of a colour set and combines sets. Count hands the whole word array to
 * CountOnes, which on x86-64 GNU builds picks its loop at the first call and keeps it. Merge joins
 * two sets word by word, so sets filled separately can be merged and then counted.
 */
#include "color_set.h"

#include "vcl/exception.h"

namespace hgm::detail {
namespace {

// Bits set in a word, without relying on a population-count instruction.
inline int PortableOnes(std::uint64_t x) noexcept {
    // Ones are summed per 2-bit pair, then per nibble, then per byte: a low byte of 0xFF becomes
    // 0xAA, 0x44, 0x08.
    x = x - ((x >> 1) & 0x5555555555555555u);
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    // The multiplication adds all eight byte counts into the top byte, where their largest sum,
    // 64, fits.
    return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

std::int32_t CountPortable(const std::uint64_t* words, std::size_t n) noexcept {
    std::int32_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += PortableOnes(words[i]);
    return count;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same with the CPU's population count, chosen at run time where the CPU has one; the
// portable build stays the default for every other CPU.
__attribute__((target("popcnt"))) std::int32_t CountPopcnt(const std::uint64_t* words,
                                                           std::size_t n) noexcept {
    std::int32_t count = 0;
    for (std::size_t i = 0; i < n; ++i) count += __builtin_popcountll(words[i]);
    return count;
}

using CountFunction = std::int32_t (*)(const std::uint64_t*, std::size_t) noexcept;

CountFunction ChooseCount() noexcept {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") ? CountPopcnt : CountPortable;
}
#endif

}  // namespace

std::int32_t CountOnes(const std::uint64_t* words, std::size_t n) noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
    static const CountFunction count = ChooseCount();
    return count(words, n);
#else
    return CountPortable(words, n);
#endif
}

std::int32_t CountOnesPortable(const std::uint64_t* words, std::size_t n) noexcept {
    return CountPortable(words, n);
}

ColorSet::ColorSet()
    : bits_(static_cast<std::uint64_t*>(std::calloc(kWords, sizeof(std::uint64_t)))) {
    // The zeroed words from calloc are the empty set; throwing on null lets the other methods use
    // bits_ untested.
    if (!bits_) throw vcl::EOutOfMemory("not enough memory for the colour set (2 MiB)");
}

void ColorSet::Merge(const ColorSet& other) noexcept {
    std::uint64_t* const mine = bits_.get();
    const std::uint64_t* const theirs = other.bits_.get();
    // A colour marked in both sets stays one bit, so adding two separate counts can exceed the
    // merged count.
    for (std::size_t i = 0; i < kWords; ++i) mine[i] |= theirs[i];
}

std::int32_t ColorSet::Count() const noexcept {
    return CountOnes(bits_.get(), kWords);
}

}  // namespace hgm::detail
