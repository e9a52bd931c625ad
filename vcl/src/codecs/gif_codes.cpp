/*
 * Expands the variable-width LZW codes of one GIF frame into palette indices, while giflib
 * supplies the sub-blocks that carry them. The constructor takes the code size and the first
 * block, then Read is called for as many pixels as wanted, and Finish skips to the end of the
 * frame's data. Within Read, NextCode gathers bits across block borders, the string table grows by
 * one entry per code, and Put writes a string out back to front. A string longer than the room
 * left waits in pending_ for the next Read, so callers may ask for pixels in pieces of any size.
 */
#include "codecs/gif_codes.h"

#include <algorithm>
#include <cstring>

#include "vcl/exception.h"

namespace vcl {

GifLzwDecoder::GifLzwDecoder(const GifSource& source, std::string subject)
    : source_(source),
      subject_(std::move(subject)),
      prefix_(kTableSize),
      length_(kTableSize),
      suffix_(kTableSize),
      first_(kTableSize),
      pending_(kTableSize) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(source.get(), &codeSize, &block) == GIF_ERROR) source.Fail();
    // Code sizes above 8 cannot name a colour-table index; 1 is written for 2 colours by some.
    if (codeSize < 1 || codeSize > 8) {
        throw EInvalidGraphic(subject_ + " declares an LZW code size of " +
                              std::to_string(codeSize) + ", beyond 1 to 8");
    }
    // No block means the frame has no data; the first code asked for then ends in EndsEarly.
    if (block == nullptr) {
        dataEnded_ = true;
    } else {
        // block[0] is the count of data bytes that follow it.
        at_ = block + 1;
        blockEnd_ = at_ + block[0];
    }
    minimumBits_ = codeSize + 1;
    // For a code size of 8, clear_ is 256, end_ is 257, the first string made is 258 and codes
    // start at 9 bits.
    clear_ = 1 << codeSize;
    end_ = clear_ + 1;
    // The single-index strings need no prefix, because Put stops by length and not at a marker.
    for (int i = 0; i < clear_; ++i) {
        const auto index = static_cast<std::size_t>(i);
        length_[index] = 1;
        suffix_[index] = static_cast<std::uint8_t>(i);
        first_[index] = static_cast<std::uint8_t>(i);
    }
    Reset();
}

// Old table entries are left in place. They cannot be reached, since Read refuses codes above
// next_ and fills entry next_ before using it.
void GifLzwDecoder::Reset() noexcept {
    bits_ = minimumBits_;
    next_ = clear_ + 2;
    previous_ = -1;
}

bool GifLzwDecoder::NextBlock() {
    // Once the terminating block has been read, giflib must not be asked again for this frame.
    if (dataEnded_) return false;
    GifByteType* block = nullptr;
    if (DGifGetCodeNext(source_.get(), &block) == GIF_ERROR) source_.Fail();
    if (block == nullptr) {
        dataEnded_ = true;
        at_ = blockEnd_ = nullptr;
        return false;
    }
    at_ = block + 1;
    blockEnd_ = at_ + block[0];
    return true;
}

void GifLzwDecoder::EndsEarly() const {
    throw EInvalidGraphic(subject_ + "'s compressed pixels end before the frame is complete");
}

// NextCode and Put are inline: a call of the shared library to an exported function goes through
// its PLT, and is not inlined.
inline int GifLzwDecoder::NextCode() {
    while (buffered_ < bits_) {
        while (at_ == blockEnd_) {
            if (!NextBlock()) EndsEarly();
        }
        // Whole bytes while they fit, the block's last ones at least.
        while (buffered_ <= 56 && at_ != blockEnd_) {
            // At most 56 bits are held before a byte is added, so the shifted byte fits the 64.
            // Leftover bits stay low, which lets a code straddle two blocks.
            buffer_ |= std::uint64_t{*at_++} << buffered_;
            buffered_ += 8;
        }
    }
    const int code = static_cast<int>(buffer_ & ((std::uint64_t{1} << bits_) - 1));
    buffer_ >>= bits_;
    buffered_ -= bits_;
    return code;
}

inline void GifLzwDecoder::Put(int code, std::size_t length, std::uint8_t* last) const noexcept {
    for (std::size_t i = 0; i < length; ++i) {
        const auto at = static_cast<std::size_t>(code);
        *(last - i) = suffix_[at];
        code = prefix_[at];
    }
}

void GifLzwDecoder::Read(std::uint8_t* out, std::size_t count) {
    // Pixels left from the last string go out first; if they fill the request, no code is read.
    std::size_t done = std::min(count, pendingEnd_ - pendingAt_);
    std::memcpy(out, pending_.data() + pendingAt_, done);
    pendingAt_ += done;
    while (done < count) {
        const int code = NextCode();
        if (code == clear_) {
            Reset();
            continue;
        }
        if (code == end_) EndsEarly();
        if (previous_ < 0) {
            // Right after a clear code only single indices exist, so nothing else can be named,
            // and no string is made from this code.
            if (code > clear_) {
                throw EInvalidGraphic(subject_ +
                                      "'s compressed pixels hold an LZW code out of range (" +
                                      std::to_string(code) + " where " +
                                      std::to_string(clear_ - 1) + " is the highest possible)");
            }
            out[done++] = static_cast<std::uint8_t>(code);
            previous_ = code;
            continue;
        }
        if (code > next_) {
            throw EInvalidGraphic(subject_ +
                                  "'s compressed pixels hold an LZW code out of range (" +
                                  std::to_string(code) + " where " + std::to_string(next_) +
                                  " is the highest possible)");
        }
        // A full table is kept as it is, and codes go on using it until a clear code.
        if (next_ < kTableSize) {
            // The new string is the previous one and the first index of this one (of itself,
            // when the code names the string being made).
            const auto made = static_cast<std::size_t>(next_);
            const auto before = static_cast<std::size_t>(previous_);
            prefix_[made] = static_cast<std::uint16_t>(previous_);
            length_[made] = static_cast<std::uint16_t>(length_[before] + 1);
            first_[made] = first_[before];
            // If the previous string is 5 7 and the code names the string being made, that string
            // becomes 5 7 5.
            suffix_[made] = code == next_ ? first_[before] : first_[static_cast<std::size_t>(code)];
            ++next_;
            if (next_ == (1 << bits_) && bits_ < 12) ++bits_;
        }
        const std::size_t length = length_[static_cast<std::size_t>(code)];
        if (length <= count - done) {
            Put(code, length, out + done + length - 1);
            done += length;
        } else {
            // With room for 2 pixels and a string of 5, the whole string goes to pending_, 2 are
            // copied out and positions 2 to 4 wait. Nothing older is overwritten, as the loop runs
            // only once pending_ is used up.
            Put(code, length, pending_.data() + length - 1);
            const std::size_t taken = count - done;
            std::memcpy(out + done, pending_.data(), taken);
            pendingAt_ = taken;
            pendingEnd_ = length;
            done = count;
        }
        previous_ = code;
    }
}

void GifLzwDecoder::Finish() {
    while (NextBlock()) {
    }
}

}  // namespace vcl
