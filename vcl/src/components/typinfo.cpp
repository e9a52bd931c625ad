// Enumeration records.
#include "vcl/typinfo.h"

#include <algorithm>
#include <limits>
#include <string>

#include "vcl/ascii_text.h"
#include "vcl/exception.h"

namespace vcl {

namespace {

// The value range an ordinal of this many bytes holds: unsigned when the least value is not
// negative, as an enumeration's ordinal is stored.
bool FitsOrdinal(long long minValue, long long maxValue, int bytes) noexcept {
    const int bits = bytes * 8;
    // One byte holds 0..255 and two bytes hold 0..65535 when no value is negative.
    if (minValue >= 0) return maxValue <= (bits >= 32 ? 0xFFFFFFFFLL : (1LL << bits) - 1);
    // One negative value makes the whole range signed: in one byte 0..200 fits, but -1..200 does
    // not, because the limits become -128..127.
    const long long low = -(1LL << (bits - 1));
    const long long high = (1LL << (bits - 1)) - 1;
    return minValue >= low && maxValue <= high;
}

}  // namespace

// Each check throws, so a record that exists has at least one member, a valid ordinal size and
// distinct, non-empty names. The lookups below rely on this. The size is checked before
// FitsOrdinal shifts by it.
TEnumTypeInfo::TEnumTypeInfo(std::string name, std::string unitName,
                             std::vector<std::string> memberNames, int ordinalSize, int minValue)
    : TTypeInfo(tkEnumeration),
      name_(std::move(name)),
      unitName_(std::move(unitName)),
      members_(std::move(memberNames)),
      ordinalSize_(ordinalSize),
      minValue_(minValue) {
    const std::string what = "type information of enumeration '" + name_ + "': ";
    if (members_.empty()) throw EInvalidOperation(what + "it has no members");
    if (ordinalSize_ != 1 && ordinalSize_ != 2 && ordinalSize_ != 4) {
        throw EInvalidOperation(what + "ordinal size " + std::to_string(ordinalSize_) +
                                " is not 1, 2 or 4 bytes");
    }
    // Members are numbered without gaps from minValue_, so three members starting at -1 end at 1.
    // The sum is made in 64 bits because it could overflow an int.
    const long long maxValue =
        static_cast<long long>(minValue_) + static_cast<long long>(members_.size()) - 1;
    // Four unsigned bytes would hold more than an int can, but values are handed out as int, so
    // that limit applies as well.
    if (maxValue > std::numeric_limits<int>::max() ||
        !FitsOrdinal(minValue_, maxValue, ordinalSize_)) {
        throw EInvalidOperation(what + "values " + std::to_string(minValue_) + ".." +
                                std::to_string(maxValue) + " do not fit in " +
                                std::to_string(ordinalSize_) + " byte(s)");
    }
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (members_[i].empty()) {
            throw EInvalidOperation(what + "member " + std::to_string(i) + " has no name");
        }
        // Names are compared without regard to case, as in MemberValue, which returns the first
        // match and so could never reach a repeated name.
        for (std::size_t j = 0; j < i; ++j) {
            if (EqualsIgnoringAsciiCase(members_[i], members_[j])) {
                throw EInvalidOperation(what + "member name '" + members_[i] + "' repeats");
            }
        }
    }
}

const std::string& TEnumTypeInfo::MemberName(int value) const {
    if (value < MinValue() || value > MaxValue()) {
        throw EInvalidOperation(std::to_string(value) + " is not a value of " + name_ + " (" +
                                std::to_string(MinValue()) + ".." + std::to_string(MaxValue()) +
                                ")");
    }
    // With a least value of 2, value 4 is the member at index 2.
    return members_[static_cast<std::size_t>(value - minValue_)];
}

// An unknown name gives nullopt, and so does an empty one, since the constructor refuses empty
// member names.
std::optional<int> TEnumTypeInfo::MemberValue(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (EqualsIgnoringAsciiCase(members_[i], name)) return minValue_ + static_cast<int>(i);
    }
    return std::nullopt;
}

}  // namespace vcl
