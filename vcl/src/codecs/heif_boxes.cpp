/*
 * Walks the box structure of a HEIF file to answer three questions: how large its grids and
 * overlays claim to be, and which bytes make up a plain AV1 or HEVC item. Each public function
 * splits the file into boxes, finds 'meta', and joins small tables by item id: types from 'iinf',
 * data positions from 'iloc' and, for plain items, properties from 'ipma' and 'ipco'. Fields go
 * through a bounds-checked reader whose failure sticks, so callers can read several and test once.
 * Size lookup tolerates damage by leaving items out, while plain-item lookup refuses the whole
 * item on doubt.
 */
#include "codecs/heif_boxes.h"

#include <algorithm>
#include <map>
#include <optional>

namespace vcl {
namespace {

// Packs four characters in file order, so "meta" becomes 0x6d657461 and compares directly with a
// big-endian 32-bit read. The array of 5 admits only four-character literals with their
// terminator; the uint8_t casts stop a negative char from spreading sign bits.
constexpr std::uint32_t FourCc(const char (&s)[5]) {
    return (std::uint32_t{static_cast<std::uint8_t>(s[0])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(s[1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(s[2])} << 8) |
           std::uint32_t{static_cast<std::uint8_t>(s[3])};
}

// The most bytes of an item's data the sizes need: an overlay's version, flags, four fill values
// and two 32-bit sides.
constexpr std::size_t kHeadBytes = 18;
// Extents of an item kept for its data; the rest are skipped.
constexpr std::size_t kKeptExtents = 4;

// Big-endian reads within a span; once one would leave it, every later read gives 0 and Ok() is
// false.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
    // Asking for 0 bytes succeeds and gives 0 without moving, which ItemLocations relies on for
    // fields whose declared width is 0.
    std::uint64_t Get(std::size_t bytes) {
        if (!ok_ || bytes > 8 || data_.size() - at_ < bytes) {
            ok_ = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i) v = (v << 8) | data_[at_ + i];
        at_ += bytes;
        return v;
    }
    // Takes 64 bits because lengths come straight from the file; the comparison precedes the cast,
    // so a huge value fails instead of being cut to a small one.
    void Skip(std::uint64_t bytes) {
        if (!ok_ || data_.size() - at_ < bytes) {
            ok_ = false;
            return;
        }
        at_ += static_cast<std::size_t>(bytes);
    }
    bool Ok() const noexcept { return ok_; }
    // Empty after a failure, so a box walk or unit loop over it ends at once rather than resuming
    // at a half-read position.
    std::span<const std::uint8_t> Rest() const { return ok_ ? data_.subspan(at_) : data_.last(0); }

  private:
    std::span<const std::uint8_t> data_;
    // Never exceeds data_.size(), because both movers check first; that keeps the unsigned
    // `data_.size() - at_` from wrapping.
    std::size_t at_ = 0;
    bool ok_ = true;
};

// A view, not a copy: `body` excludes the header and is valid only as long as the bytes that were
// parsed.
struct Box {
    std::uint32_t type = 0;
    std::span<const std::uint8_t> body;
};

// The boxes laid end to end in `data`, up to the first that does not fit.
std::vector<Box> Boxes(std::span<const std::uint8_t> data) {
    std::vector<Box> boxes;
    std::size_t at = 0;
    while (data.size() - at >= 8) {
        Reader header(data.subspan(at));
        std::uint64_t size = header.Get(4);
        const auto type = static_cast<std::uint32_t>(header.Get(4));
        std::uint64_t headerBytes = 8;
        // A 32-bit size of 1 means the real size follows the type as 64 bits, making the header 16
        // bytes; 0 means the box runs to the end of the enclosing data.
        if (size == 1) {
            size = header.Get(8);
            headerBytes = 16;
        } else if (size == 0) {
            size = data.size() - at;
        }
        // Sizes count the header, so one below headerBytes would make the body length wrap, and a
        // size of 0 would keep the loop in place. For example, a size of 20 with an 8-byte header
        // gives a 12-byte body and moves `at` by 20.
        if (!header.Ok() || size < headerBytes || size > data.size() - at) break;
        boxes.push_back({type, data.subspan(at + static_cast<std::size_t>(headerBytes),
                                            static_cast<std::size_t>(size - headerBytes))});
        at += static_cast<std::size_t>(size);
    }
    return boxes;
}

// The first match wins. The Box is returned by value and its body points into the parsed bytes, so
// searching a temporary list, as the callers do for 'meta', leaves nothing dangling.
std::optional<Box> Find(const std::vector<Box>& boxes, std::uint32_t type) {
    for (const Box& box : boxes) {
        if (box.type == type) return box;
    }
    return std::nullopt;
}

// Item id -> item type, from 'iinf' (item info entries of version 2 and 3 name a type).
std::map<std::uint32_t, std::uint32_t> ItemTypes(std::span<const std::uint8_t> iinf) {
    std::map<std::uint32_t, std::uint32_t> types;
    Reader r(iinf);
    const auto version = r.Get(1);
    r.Skip(3);
    r.Get(version == 0 ? 2 : 4);  // the entry count; the boxes that follow say it again
    if (!r.Ok()) return types;
    // Each entry gets its own reader, so a truncated one is dropped without disturbing those after
    // it. If an id occurs twice, the later entry replaces the earlier.
    for (const Box& infe : Boxes(r.Rest())) {
        if (infe.type != FourCc("infe")) continue;
        Reader e(infe.body);
        const auto infeVersion = e.Get(1);
        e.Skip(3);
        if (infeVersion < 2) continue;
        const auto id = static_cast<std::uint32_t>(e.Get(infeVersion == 2 ? 2 : 4));
        e.Skip(2);  // protection index
        const auto type = static_cast<std::uint32_t>(e.Get(4));
        if (e.Ok()) types[id] = type;
    }
    return types;
}

// Positions are relative to the start of the file or of the 'idat' body, as Location::method
// selects, with the item's base offset already added.
struct Extent {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;  // 0: to the end of the file (or of 'idat')
};
struct Location {
    int method = 0;  // 0: offsets in the file, 1: offsets in 'idat'
    std::vector<Extent> extents;
    bool complete = true;  // false: more extents than were kept
};

// Item id -> where its data lie, from 'iloc'.
std::map<std::uint32_t, Location> ItemLocations(std::span<const std::uint8_t> iloc) {
    std::map<std::uint32_t, Location> locations;
    Reader r(iloc);
    const auto version = r.Get(1);
    r.Skip(3);
    const auto sizes = r.Get(1);
    const auto moreSizes = r.Get(1);
    // Two widths share each byte, one per nibble: 0x44 means 4-byte offsets and 4-byte lengths. A
    // width of 0 means the field is absent and reads as 0.
    const std::size_t offsetSize = static_cast<std::size_t>(sizes >> 4);
    const std::size_t lengthSize = static_cast<std::size_t>(sizes & 15);
    const std::size_t baseSize = static_cast<std::size_t>(moreSizes >> 4);
    // Version 0 has no extent index, so its low nibble is ignored and the width forced to 0, which
    // turns the index read below into a no-op.
    const std::size_t indexSize = version >= 1 ? static_cast<std::size_t>(moreSizes & 15) : 0;
    // A nibble can reach 15 but Get reads at most 8 bytes. Entries of an unsupported width or
    // version could not be stepped over correctly, so the whole table is given up.
    if (version > 2 || offsetSize > 8 || lengthSize > 8 || baseSize > 8 || indexSize > 8) {
        return locations;
    }
    const std::uint64_t count = r.Get(version < 2 ? 2 : 4);
    // Each item takes at least 6 bytes, so a lying count ends with the data.
    for (std::uint64_t i = 0; i < count && r.Ok(); ++i) {
        const auto id = static_cast<std::uint32_t>(r.Get(version < 2 ? 2 : 4));
        Location location;
        if (version >= 1) location.method = static_cast<int>(r.Get(2) & 15);
        r.Skip(2);  // data reference index
        const std::uint64_t base = r.Get(baseSize);
        const std::uint64_t extents = r.Get(2);
        const std::uint64_t kept = std::min<std::uint64_t>(extents, kKeptExtents);
        location.complete = kept == extents;
        for (std::uint64_t e = 0; e < kept; ++e) {
            r.Get(indexSize);
            const std::uint64_t offset = r.Get(offsetSize);
            const std::uint64_t length = r.Get(lengthSize);
            // The sum is not bounded here; ItemHead and FindPlainItem each compare it with the
            // size of the space before slicing.
            location.extents.push_back({base + offset, length});
        }
        // Extents beyond the kept ones must still be stepped over, or the next item would be read
        // from the middle of this one. The product stays small: at most 65531 extents of 24 bytes.
        r.Skip((extents - kept) * (indexSize + offsetSize + lengthSize));
        // An item cut off by the end of the data is not recorded, while those read before it stay.
        if (r.Ok()) locations[id] = std::move(location);
    }
    return locations;
}

// The first kHeadBytes (or fewer) bytes of an item's data.
std::vector<std::uint8_t> ItemHead(const Location& location, std::span<const std::uint8_t> file,
                                   std::span<const std::uint8_t> idat) {
    std::vector<std::uint8_t> head;
    // Other construction methods give an empty head, from which DerivedSize reads no size.
    if (location.method > 1) return head;
    const std::span<const std::uint8_t> space = location.method == 0 ? file : idat;
    for (const Extent& extent : location.extents) {
        if (extent.offset >= space.size()) break;
        const std::uint64_t left = space.size() - extent.offset;
        const std::uint64_t length = extent.length == 0 ? left : std::min(extent.length, left);
        // Extents are joined until the head is full: with extents of 10 and 20 bytes, the first
        // gives 10 and the second only 8.
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, kHeadBytes - head.size()));
        const auto first = space.begin() + static_cast<std::ptrdiff_t>(extent.offset);
        head.insert(head.end(), first, first + static_cast<std::ptrdiff_t>(take));
        // An extent cut short by the end of the space also ends the head, since bytes from a later
        // extent would land at the wrong position.
        if (head.size() == kHeadBytes || length < extent.length) break;
    }
    return head;
}

// The output size in a grid's or overlay's data.
std::optional<HeifDerivedSize> DerivedSize(std::uint32_t type, std::span<const std::uint8_t> data) {
    Reader r(data);
    r.Skip(1);  // version
    const auto flags = r.Get(1);
    r.Skip(type == FourCc("grid") ? 2 : 8);  // rows and columns, or the fill values
    // Bit 0 of the flags selects 32-bit sides. A grid of bytes 00 00 01 01 04 00 03 00 has 16-bit
    // sides and gives 1024 by 768.
    const std::size_t sideBytes = (flags & 1) != 0 ? 4 : 2;
    HeifDerivedSize size;
    size.width = r.Get(sideBytes);
    size.height = r.Get(sideBytes);
    if (!r.Ok()) return std::nullopt;
    return size;
}

// The 1-based indices into 'ipco' of the properties associated with `item`, from 'ipma'; nothing
// when the item has no entry.
std::optional<std::vector<std::size_t>> PropertiesOf(std::span<const std::uint8_t> ipma,
                                                     std::uint32_t item) {
    Reader r(ipma);
    const auto version = r.Get(1);
    const auto flags = r.Get(3);
    const std::uint64_t count = r.Get(4);
    // Entries vary in length, so those of other items must be read through to reach the next one.
    // The first complete entry for the item is the one returned.
    for (std::uint64_t i = 0; i < count && r.Ok(); ++i) {
        const auto id = static_cast<std::uint32_t>(r.Get(version < 1 ? 2 : 4));
        const auto associations = r.Get(1);
        std::vector<std::size_t> indices;
        for (std::uint64_t a = 0; a < associations && r.Ok(); ++a) {
            // The top bit of an association marks the property as essential and is masked off:
            // 0x83 in the one-byte form is index 3. Index 0 is passed on for the caller to skip.
            const auto entry = (flags & 1) != 0 ? r.Get(2) & 0x7fff : r.Get(1) & 0x7f;
            indices.push_back(static_cast<std::size_t>(entry));
        }
        if (r.Ok() && id == item) return indices;
    }
    return std::nullopt;
}

}  // namespace

// Sizes come out in ascending item id, the order of the map, and carry no id. An empty result can
// mean either no derived pictures or none that could be read.
std::vector<HeifDerivedSize> HeifDerivedSizes(std::span<const std::uint8_t> file) {
    std::vector<HeifDerivedSize> sizes;
    const auto meta = Find(Boxes(file), FourCc("meta"));
    if (!meta || meta->body.size() < 4) return sizes;
    // 'meta' starts with a version byte and three flag bytes; its child boxes begin after these 4,
    // hence the size check above.
    const std::vector<Box> children = Boxes(meta->body.subspan(4));
    const auto iinf = Find(children, FourCc("iinf"));
    const auto iloc = Find(children, FourCc("iloc"));
    if (!iinf || !iloc) return sizes;
    const auto idat = Find(children, FourCc("idat"));
    const auto locations = ItemLocations(iloc->body);
    for (const auto& [id, type] : ItemTypes(iinf->body)) {
        if (type != FourCc("grid") && type != FourCc("iovl")) continue;
        const auto location = locations.find(id);
        if (location == locations.end()) continue;
        // Without an 'idat' box its space is empty, so an item that claims to lie there gets no
        // head and adds no size.
        const auto head =
            ItemHead(location->second, file,
                     idat ? idat->body : std::span<const std::uint8_t>(file.data(), 0));
        if (const auto size = DerivedSize(type, head)) sizes.push_back(*size);
    }
    return sizes;
}

namespace {

// A plain item of `itemType` (see HeifPlainAv1Data): its configuration property of `configType`
// and its data.
struct PlainItem {
    // The body still includes the configuration's fixed fields; each public function steps over
    // them itself.
    Box config;
    std::vector<std::span<const std::uint8_t>> extents;  // within the file or its 'idat'
};
// Checks the item's type, then its properties, then its data, and gives nothing as soon as one is
// missing or unexpected. The spans returned point into `file`, which must outlive them.
std::optional<PlainItem> FindPlainItem(std::span<const std::uint8_t> file, std::uint32_t item,
                                       std::uint32_t itemType, std::uint32_t configType) {
    const auto meta = Find(Boxes(file), FourCc("meta"));
    if (!meta || meta->body.size() < 4) return std::nullopt;
    const std::vector<Box> children = Boxes(meta->body.subspan(4));
    const auto iinf = Find(children, FourCc("iinf"));
    const auto iloc = Find(children, FourCc("iloc"));
    const auto iprp = Find(children, FourCc("iprp"));
    if (!iinf || !iloc || !iprp) return std::nullopt;
    const auto types = ItemTypes(iinf->body);
    const auto type = types.find(item);
    if (type == types.end() || type->second != itemType) return std::nullopt;

    const std::vector<Box> properties = Boxes(iprp->body);
    const auto ipco = Find(properties, FourCc("ipco"));
    const auto ipma = Find(properties, FourCc("ipma"));
    if (!ipco || !ipma) return std::nullopt;
    const std::vector<Box> listed = Boxes(ipco->body);
    const auto indices = PropertiesOf(ipma->body, item);
    if (!indices) return std::nullopt;
    std::optional<Box> config;
    for (const std::size_t index : *indices) {
        if (index == 0) continue;  // no property
        // Indices are 1-based, so with 3 listed properties 3 is the last valid one. A dangling
        // index refuses the item, since what it was meant to apply is unknown.
        if (index > listed.size()) return std::nullopt;
        const Box& property = listed[index - 1];
        if (property.type == configType) {
            // Two configurations, or one associated twice, leave the choice ambiguous.
            if (config) return std::nullopt;
            config = property;
        } else if (property.type != FourCc("ispe") && property.type != FourCc("pixi") &&
                   property.type != FourCc("colr") && property.type != FourCc("pasp")) {
            return std::nullopt;
        }
    }
    if (!config) return std::nullopt;

    const auto locations = ItemLocations(iloc->body);
    const auto location = locations.find(item);
    // Unlike the size lookup, which needs only the head, this needs every byte, so an item with
    // more extents than were kept is refused.
    if (location == locations.end() || !location->second.complete || location->second.method > 1 ||
        location->second.extents.empty()) {
        return std::nullopt;
    }
    const auto idat = Find(children, FourCc("idat"));
    const std::span<const std::uint8_t> space =
        location->second.method == 0 ? file : (idat ? idat->body : std::span<const std::uint8_t>());
    std::vector<std::span<const std::uint8_t>> extents;
    for (const Extent& extent : location->second.extents) {
        // An offset equal to the size passes, giving an empty extent when the length is 0 too.
        if (extent.offset > space.size()) return std::nullopt;
        const std::uint64_t left = space.size() - extent.offset;
        // A shortened extent is refused here, where ItemHead would use what is left. A length of 0
        // passes and becomes everything up to the end on the next line.
        if (extent.length > left) return std::nullopt;
        const std::uint64_t length = extent.length == 0 ? left : extent.length;
        extents.push_back(space.subspan(static_cast<std::size_t>(extent.offset),
                                        static_cast<std::size_t>(length)));
    }
    return PlainItem{*config, std::move(extents)};
}

}  // namespace

std::optional<std::vector<std::uint8_t>> HeifPlainAv1Data(std::span<const std::uint8_t> file,
                                                          std::uint32_t item) {
    auto plain = FindPlainItem(file, item, FourCc("av01"), FourCc("av1C"));
    if (!plain || plain->config.body.size() < 4) return std::nullopt;
    // The first 4 bytes of 'av1C' are fixed fields and the OBUs follow. Exactly 4 bytes is valid
    // and adds none.
    std::vector<std::uint8_t> data(plain->config.body.begin() + 4, plain->config.body.end());
    // Extents may lie apart in the file, so they are copied in order into one buffer, giving the
    // decoder a contiguous stream.
    for (const auto extent : plain->extents) data.insert(data.end(), extent.begin(), extent.end());
    return data;
}

std::optional<std::vector<std::span<const std::uint8_t>>> HeifPlainHevcUnits(
    std::span<const std::uint8_t> file, std::uint32_t item) {
    const auto plain = FindPlainItem(file, item, FourCc("hvc1"), FourCc("hvcC"));
    // A unit lies within one extent (the usual one extent of a picture).
    if (!plain || plain->extents.size() != 1) return std::nullopt;
    std::vector<std::span<const std::uint8_t>> units;
    // The configuration's arrays of parameter sets, each unit after a 16-bit length.
    Reader config(plain->config.body);
    // Byte 21 of 'hvcC' holds, in its low two bits, the width of the unit lengths minus one: bits
    // of 3 mean 4-byte lengths.
    config.Skip(21);
    const std::size_t lengthBytes = static_cast<std::size_t>(config.Get(1) & 3) + 1;
    const auto arrays = config.Get(1);
    for (std::uint64_t a = 0; a < arrays && config.Ok(); ++a) {
        config.Skip(1);  // completeness and type
        const auto count = config.Get(2);
        for (std::uint64_t n = 0; n < count && config.Ok(); ++n) {
            const auto length = config.Get(2);
            // The unit must be taken before Skip moves past it. Clamping keeps first() within
            // bounds when the length is too large; Skip then fails and the shortened unit is not
            // stored.
            const auto unit = config.Rest().first(
                std::min<std::size_t>(config.Rest().size(), static_cast<std::size_t>(length)));
            config.Skip(length);
            if (config.Ok()) units.push_back(unit);
        }
    }
    // A parameter set cut short refuses the item here, and so does a 3-byte length width, which
    // HEVC configurations do not allow.
    if (!config.Ok() || lengthBytes == 3) return std::nullopt;
    // The picture's own units, each after a length of `lengthBytes`.
    Reader data(plain->extents.front());
    // With 4-byte lengths, 00 00 00 05 and five bytes form one unit and move the reader by 9. The
    // extent must end exactly at the end of a unit; leftover bytes fail the next length read and
    // refuse the item.
    while (data.Ok() && !data.Rest().empty()) {
        const auto length = data.Get(lengthBytes);
        const auto unit = data.Rest().first(
            std::min<std::size_t>(data.Rest().size(), static_cast<std::size_t>(length)));
        data.Skip(length);
        // Tested before storing, so neither a truncated nor an empty unit from the picture's data
        // reaches the caller.
        if (!data.Ok() || length == 0) return std::nullopt;
        units.push_back(unit);
    }
    if (!data.Ok()) return std::nullopt;
    return units;
}

}  // namespace vcl
