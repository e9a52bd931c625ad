#pragma once
// The one picture sink of the decoders' tests and fuzz targets: it checks every rule of the sink
// protocol (picture_sink.h) that a sink can see, and keeps, reads or ignores the rows as asked.
// Faults() lists the rules broken, empty when none was. Depends only on the toolkit's public
// headers, so that the fuzz targets share it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "vcl/picture_sink.h"
#include "vcl/pixel_format.h"

namespace codectest {

// What the sink does with the rows it is given.
enum class RowUse {
    Unread,   // nothing: for pictures too large to read quickly, or a memory bound
    Read,     // every byte read (into Sum), none kept
    Kept,     // copied into the sink's memory; no memory offered, so the decoder uses its own
    Offered,  // the sink's memory offered through RowTarget, as the bitmap sink does
};

class CheckingSink : public vcl::TPictureSink {
  public:
    explicit CheckingSink(RowUse rows = RowUse::Kept) : rows_(rows) {}

    // Asks for the deep rows of a deeper picture, checks their rules and keeps them as asked.
    void AskDeepRows() noexcept { deep_ = true; }
    bool WantsDeepRows() const override { return deep_; }

    void DeepRows(int y, int count, const std::uint16_t* first, std::ptrdiff_t stride) override {
        if (!deep_) Broke("deep rows to a sink that asked for none");
        if (!begun_ || ended_) Broke("deep rows outside Begin and End");
        if (layout_.DeepBits == 0) Broke("deep rows of a layout that announced none");
        if (first == nullptr || count <= 0) {
            Broke("an empty band of deep rows");
            return;
        }
        const std::size_t words = DeepRowWords();
        for (int i = 0; i < count; ++i) {
            const int row = y + i;
            if (!Inside(row)) {
                Broke("deep row " + std::to_string(row) + " lies outside the picture");
                return;
            }
            const auto at = static_cast<std::size_t>(row);
            if (deepDelivered_[at]++ != 0) Broke("deep row " + std::to_string(row) + " came twice");
            if (delivered_[at] != 0) Broke("deep row " + std::to_string(row) + " after its row");
            const std::uint16_t* words16 = first + stride * i;
            for (std::size_t k = 0; k < words; ++k) {
                if (layout_.DeepBits < 16 && (words16[k] >> layout_.DeepBits) != 0) {
                    Broke("a deep sample above its bits");
                }
            }
            if (Keeps()) std::memcpy(&deepPixels_[words * at], words16, words * 2);
        }
    }

    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override {
        if (begun_) Broke("Begin came twice");
        begun_ = true;
        facts_ = facts;
        layout_ = layout;
        CheckLayout();
        const auto height = static_cast<std::size_t>(layout.Height > 0 ? layout.Height : 0);
        delivered_.assign(height, 0);
        if (Keeps()) pixels_.assign(layout.RowBytes() * height, 0xCD);
        deepDelivered_.assign(height, 0);
        if (Keeps() && layout.DeepBits > 0) deepPixels_.assign(DeepRowWords() * height, 0);
    }

    std::uint8_t* RowTarget(int y) override {
        if (!begun_ || ended_) Broke("RowTarget outside Begin and End");
        if (!Inside(y)) {
            Broke("RowTarget for row " + std::to_string(y) + ", outside the picture");
            return nullptr;
        }
        if (delivered_[static_cast<std::size_t>(y)] != 0) {
            Broke("RowTarget for row " + std::to_string(y) + " after it came");
        }
        return rows_ == RowUse::Offered ? Target(y) : nullptr;
    }

    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        if (!begun_) Broke("rows came before Begin");
        if (ended_) Broke("rows came after End");
        if (first == nullptr || count <= 0) {
            Broke("an empty band");
            return;
        }
        const std::size_t rowBytes = layout_.RowBytes();
        if (count > 1 && static_cast<std::size_t>(stride < 0 ? -stride : stride) < rowBytes) {
            Broke("a band whose rows overlap");
        }
        CheckOrder(y, count);
        for (int i = 0; i < count; ++i) {
            const int row = y + i;
            if (!Inside(row)) {
                Broke("row " + std::to_string(row) + " lies outside the picture");
                return;
            }
            if (delivered_[static_cast<std::size_t>(row)]++ != 0) {
                Broke("row " + std::to_string(row) + " came twice");
            }
            const std::uint8_t* bytes = first + stride * i;
            if (rows_ != RowUse::Unread) {
                for (std::size_t b = 0; b < rowBytes; ++b) sum_ = sum_ * 31 + bytes[b];
            }
            if (!Keeps()) continue;
            if (bytes == Target(row)) {
                ++rowsInPlace_;
            } else {
                std::memmove(Target(row), bytes, rowBytes);
            }
        }
        rowCount_ += count;
    }

    void End() override {
        if (!begun_) Broke("End came before Begin");
        if (ended_) Broke("End came twice");
        ended_ = true;
        for (std::size_t y = 0; y < delivered_.size(); ++y) {
            if (delivered_[y] == 0) {
                Broke("End came without row " + std::to_string(y));
                break;
            }
            if (layout_.DeepBits > 0 && deepDelivered_[y] == 0) {
                Broke("End came without deep row " + std::to_string(y));
                break;
            }
        }
    }

    void Warning(const std::string& reason) override {
        if (reason.empty()) Broke("a warning without a reason");
        if (ended_) Broke("a warning came after End");
        warnings_.push_back(reason);
    }

    // The rules broken, "; " after each; empty when none was.
    const std::string& Faults() const noexcept { return faults_; }
    bool Begun() const noexcept { return begun_; }
    bool Ended() const noexcept { return ended_; }
    const vcl::TPictureFacts& Facts() const noexcept { return facts_; }
    const vcl::TPictureLayout& Layout() const noexcept { return layout_; }
    const std::vector<std::string>& Warnings() const noexcept { return warnings_; }
    long RowCount() const noexcept { return rowCount_; }
    // Rows the decoder wrote straight into the memory RowTarget offered.
    long RowsInPlace() const noexcept { return rowsInPlace_; }
    // A hash of every byte of every row as delivered (RowUse::Unread: 0).
    std::uint64_t Sum() const noexcept { return sum_; }
    // RowUse::Kept or RowUse::Offered: every row, RowBytes apart.
    const std::vector<std::uint8_t>& Pixels() const noexcept { return pixels_; }
    const std::uint8_t* RowData(int y) const {
        return pixels_.data() + layout_.RowBytes() * static_cast<std::size_t>(y);
    }
    std::vector<std::uint8_t> Row(int y) const {
        return {RowData(y), RowData(y) + layout_.RowBytes()};
    }
    // With AskDeepRows and rows kept: deep row y's samples (empty when none came).
    std::vector<std::uint16_t> DeepRow(int y) const {
        if (deepPixels_.empty()) return {};
        const std::size_t words = DeepRowWords();
        const auto at =
            deepPixels_.begin() + static_cast<std::ptrdiff_t>(words * static_cast<std::size_t>(y));
        return {at, at + static_cast<std::ptrdiff_t>(words)};
    }

  private:
    std::size_t DeepRowWords() const noexcept {
        return static_cast<std::size_t>(layout_.DeepChannels > 0 ? layout_.DeepChannels : 0) *
               static_cast<std::size_t>(layout_.Width > 0 ? layout_.Width : 0);
    }
    bool Keeps() const noexcept { return rows_ == RowUse::Kept || rows_ == RowUse::Offered; }
    bool Inside(int y) const noexcept {
        return y >= 0 && static_cast<std::size_t>(y) < delivered_.size();
    }
    std::uint8_t* Target(int y) {
        return pixels_.data() + layout_.RowBytes() * static_cast<std::size_t>(y);
    }
    void Broke(const std::string& rule) {
        if (faults_.find(rule + "; ") == std::string::npos) faults_ += rule + "; ";
    }

    // Rows exactly as a bitmap of the layout's format holds them, in a format decoders deliver.
    void CheckLayout() {
        const vcl::TPictureLayout& l = layout_;
        if (l.Width <= 0 || l.Height <= 0) Broke("Begin announced an empty picture");
        if (facts_.Width != l.Width || facts_.Height != l.Height) {
            Broke("the facts and the layout disagree on the size");
        }
        if (facts_.Frames < 1) Broke("the facts count no frame");
        const bool fromBmp = facts_.Format == vcl::TPictureFormat::Bmp;
        switch (l.Format) {
            case vcl::pf1bit:
            case vcl::pf4bit:
            case vcl::pf8bit:
            case vcl::pf24bit:
            case vcl::pf32bit:
                break;
            case vcl::pf15bit:
            case vcl::pf16bit:
                if (!fromBmp) Broke("a 15- or 16-bit layout from another format than BMP");
                break;
            case vcl::pfCustom:
                if (!fromBmp) Broke("a custom layout from another format than BMP");
                if (l.CustomBitCount != 16 && l.CustomBitCount != 32) {
                    Broke("a custom layout of " + std::to_string(l.CustomBitCount) + " bits");
                }
                break;
            default:
                Broke("a layout in pixel format " + std::to_string(int{l.Format}));
        }
        const auto capacity = static_cast<std::size_t>(vcl::PaletteCapacity(l.Format));
        if (capacity == 0 && !l.Palette.empty()) Broke("a palette with a format of none");
        if (capacity > 0 && l.Palette.size() > capacity) {
            Broke("a palette format with " + std::to_string(l.Palette.size()) + " colours");
        }
        // A BMP colour table is taken as it stands, however short, even of no entry.
        if (capacity > 0 && l.Palette.empty() && !fromBmp)
            Broke("a palette format without a palette");
        if (l.Width > 0 && l.RowBytes() == 0) Broke("rows too long for a bitmap");
        if (l.DeepBits != 0) {
            if (!deep_) Broke("deep rows announced to a sink that asked for none");
            if (l.DeepBits < 9 || l.DeepBits > 16) Broke("deep rows of a depth of 8 bits or fewer");
            if (l.DeepChannels != 3 && l.DeepChannels != 4) Broke("deep rows of 3 or 4 channels");
            if (facts_.BitsPerSample > l.DeepBits) Broke("deep rows of fewer bits than stored");
        }
        if (facts_.TransparentIndex) {
            const int index = *facts_.TransparentIndex;
            if (index < 0 || index > 255) Broke("a transparent index outside any palette");
            if (capacity > 0 && static_cast<std::size_t>(index) >= l.Palette.size()) {
                Broke("a transparent index outside the palette");
            }
        }
    }

    // Bands come in the file's order: all top-down, or all bottom-up.
    void CheckOrder(int y, int count) {
        if (lastBand_ >= 0) {
            const int direction = y > lastBand_ ? 1 : -1;
            if (direction_ != 0 && direction != direction_) Broke("bands out of order");
            direction_ = direction;
        }
        lastBand_ = y + count - 1;
        if (direction_ < 0) lastBand_ = y;
    }

    RowUse rows_;
    bool deep_ = false;
    std::vector<int> deepDelivered_;
    std::vector<std::uint16_t> deepPixels_;
    vcl::TPictureFacts facts_;
    vcl::TPictureLayout layout_;
    std::vector<int> delivered_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::string> warnings_;
    std::string faults_;
    bool begun_ = false;
    bool ended_ = false;
    long rowCount_ = 0;
    long rowsInPlace_ = 0;
    std::uint64_t sum_ = 0;
    int lastBand_ = -1;
    int direction_ = 0;
};

// The first byte of one row's pixels where two copies of it differ, or nullopt. The padding
// after the last pixel is not compared: the protocol leaves it to the decoder.
inline std::optional<std::size_t> FirstDifferentByte(const vcl::TPictureLayout& layout,
                                                     const std::uint8_t* a, const std::uint8_t* b) {
    const std::size_t bits = static_cast<std::size_t>(layout.BitCount()) *
                             static_cast<std::size_t>(layout.Width > 0 ? layout.Width : 0);
    const std::size_t whole = bits / 8;
    for (std::size_t i = 0; i < whole; ++i) {
        if (a[i] != b[i]) return i;
    }
    const auto lastMask = static_cast<std::uint8_t>(0xFF00u >> (bits % 8));
    if (bits % 8 != 0 && ((a[whole] ^ b[whole]) & lastMask) != 0) return whole;
    return std::nullopt;
}

// The first difference between two complete recordings (kept rows; warnings aside), or "".
inline std::string Difference(const CheckingSink& a, const CheckingSink& b) {
    std::ostringstream out;
    const vcl::TPictureFacts& fa = a.Facts();
    const vcl::TPictureFacts& fb = b.Facts();
    const vcl::TPictureLayout& la = a.Layout();
    const vcl::TPictureLayout& lb = b.Layout();
    if (!a.Faults().empty() || !b.Faults().empty()) {
        out << "sink rules broken: " << a.Faults() << " / " << b.Faults();
    } else if (fa.Format != fb.Format || fa.Width != fb.Width || fa.Height != fb.Height ||
               fa.Frames != fb.Frames) {
        out << "facts differ in format or size";
    } else if (fa.ColorType != fb.ColorType || fa.BitsPerSample != fb.BitsPerSample) {
        out << "facts differ: " << vcl::ColorTypeName(fa.ColorType) << " " << fa.BitsPerSample
            << " bits against " << vcl::ColorTypeName(fb.ColorType) << " " << fb.BitsPerSample;
    } else if (fa.Alpha != fb.Alpha) {
        out << "facts differ in alpha: " << fa.Alpha << " against " << fb.Alpha;
    } else if (fa.IccProfile != fb.IccProfile || fa.TransparentIndex != fb.TransparentIndex ||
               fa.PaletteAlpha != fb.PaletteAlpha) {
        out << "facts differ in profile or transparent index";
    } else if (la.Format != lb.Format || la.Width != lb.Width || la.Height != lb.Height) {
        out << "layouts differ: format " << int{la.Format} << " against " << int{lb.Format};
    } else if (la.Palette != lb.Palette || la.ColorsUsed != lb.ColorsUsed) {
        out << "palettes differ: " << la.Palette.size() << " entries against " << lb.Palette.size();
    } else if (a.Pixels().size() != b.Pixels().size()) {
        out << "one recording kept no rows";
    } else {
        for (int y = 0; y < la.Height; ++y) {
            if (const auto at = FirstDifferentByte(la, a.RowData(y), b.RowData(y))) {
                out << "pixels differ first in row " << y << " at byte " << *at;
                break;
            }
        }
    }
    return out.str();
}

}  // namespace codectest
