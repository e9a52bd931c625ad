/*
 * Records one decoded picture in a single packed buffer and gathers breaches as text instead of
 * throwing, so a decoder runs on after a mistake. Begin sizes the buffer and the per-row flags
 * that Rows and End rely on. A decoder may write straight into the memory RowTarget returns, but a
 * row counts as delivered only once Rows reports it. Difference then compares two recordings
 * through their accessors and describes the first mismatch it meets.
 */
#pragma once
// PictureRecorder: a sink that keeps everything a decoder tells it (facts, layout, rows,
// warnings) and checks the sink rules on the way (Begin once, each row once, End last), so that
// two decoders' outputs can be compared field by field.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "vcl/picture_sink.h"

namespace picturetest {

class PictureRecorder final : public vcl::TPictureSink {
  public:
    // `offerRows`: hand out row memory through RowTarget, as a bitmap sink does.
    explicit PictureRecorder(bool offerRows = true) : offerRows_(offerRows) {}

    // A second Begin is noted, yet it still replaces the facts, layout, pixels and row flags;
    // earlier faults and warnings stay.
    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override {
        if (began_) Fault("Begin twice");
        began_ = true;
        facts_ = facts;
        layout_ = layout;
        rowBytes_ = layout.RowBytes();
        // Bytes that nobody writes keep the value 0xCD. Rows lie top to bottom without padding, so
        // row y starts at rowBytes_ * y.
        pixels_.assign(rowBytes_ * static_cast<std::size_t>(layout.Height), 0xCD);
        seen_.assign(static_cast<std::size_t>(layout.Height), false);
    }

    // A null result leaves the decoder to use its own memory, from which Rows copies.
    std::uint8_t* RowTarget(int y) override {
        if (!offerRows_ || y < 0 || y >= layout_.Height) return nullptr;
        return pixels_.data() + rowBytes_ * static_cast<std::size_t>(y);
    }

    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        if (!began_ || ended_) Fault("rows outside Begin and End");
        for (int i = 0; i < count; ++i) {
            const int row = y + i;
            if (row < 0 || row >= layout_.Height) {
                Fault("row " + std::to_string(row) + " outside the picture");
                // Gives up on the rest of the band: with y = -1 and count = 3, rows 0 and 1 are
                // not recorded either, and End reports them unless a later call brings them.
                return;
            }
            if (seen_[static_cast<std::size_t>(row)])
                Fault("row " + std::to_string(row) + " twice");
            seen_[static_cast<std::size_t>(row)] = true;
            std::uint8_t* target = pixels_.data() + rowBytes_ * static_cast<std::size_t>(row);
            // The stride is signed and may exceed the row's size: at -16, the band's second row is
            // read 16 bytes before first.
            const std::uint8_t* source = first + stride * i;
            // Equal pointers mean the row was written in place through RowTarget. memmove, unlike
            // memcpy, also allows a source that overlaps the target within this buffer.
            if (source != target) std::memmove(target, source, rowBytes_);
        }
    }

    void End() override {
        for (std::size_t y = 0; y < seen_.size(); ++y) {
            if (!seen_[y]) Fault("End before row " + std::to_string(y));
        }
        ended_ = true;
    }

    void Warning(const std::string& reason) override { warnings_.push_back(reason); }

    // Says only that End was called; rows may still be missing, so check Faults() as well.
    bool Complete() const { return ended_; }
    const vcl::TPictureFacts& Facts() const { return facts_; }
    const vcl::TPictureLayout& Layout() const { return layout_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    const std::vector<std::string>& Warnings() const { return warnings_; }
    // Breaches of the sink rules, empty when there were none.
    const std::string& Faults() const { return faults_; }

  private:
    void Fault(const std::string& what) { faults_ += what + "; "; }

    bool offerRows_;
    bool began_ = false;
    bool ended_ = false;
    vcl::TPictureFacts facts_;
    vcl::TPictureLayout layout_;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<bool> seen_;
    std::vector<std::string> warnings_;
    std::string faults_;
};

// The first difference between two complete recordings (warnings aside), or "".
inline std::string Difference(const PictureRecorder& a, const PictureRecorder& b) {
    std::ostringstream out;
    const vcl::TPictureFacts& fa = a.Facts();
    const vcl::TPictureFacts& fb = b.Facts();
    const vcl::TPictureLayout& la = a.Layout();
    const vcl::TPictureLayout& lb = b.Layout();
    // Faults come first because pixels recorded under broken rules prove nothing; even identical
    // faults on both sides count as a difference.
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
    } else if (fa.IccProfile != fb.IccProfile || fa.TransparentIndex != fb.TransparentIndex) {
        out << "facts differ in profile or transparent index";
    } else if (la.Format != lb.Format || la.Width != lb.Width || la.Height != lb.Height) {
        // Only the formats are printed, so two equal numbers here mean that the width or height
        // differs.
        out << "layouts differ: format " << int{la.Format} << " against " << int{lb.Format};
    } else if (la.Palette != lb.Palette || la.ColorsUsed != lb.ColorsUsed) {
        // Equal counts here mean that the colours themselves or ColorsUsed differ.
        out << "palettes differ: " << la.Palette.size() << " entries against " << lb.Palette.size();
    } else if (a.Pixels() != b.Pixels()) {
        const auto& pa = a.Pixels();
        const auto& pb = b.Pixels();
        std::size_t at = 0;
        while (at < pa.size() && pa[at] == pb[at]) ++at;
        // Turns the offset into a position: with 12 bytes a row, offset 30 is row 2, byte 6. The
        // byte is counted within the row and is not a pixel column.
        const std::size_t rowBytes = la.RowBytes();
        out << "pixels differ first in row " << at / rowBytes << " at byte " << at % rowBytes;
    }
    return out.str();
}

}  // namespace picturetest
