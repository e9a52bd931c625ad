#pragma once
// Picture sinks for decoder tests and fuzz targets: one that keeps nothing but checks the rules
// every decoder keeps (picture_sink.h), and one that keeps the rows it is given, offering its own
// memory for them or not. Depends only on the toolkit's public headers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vcl/picture_sink.h"

namespace codectest {

// Keeps no row; records the first broken rule in Fault (empty while none is broken). It reads
// every byte of every row (into Sum) unless told not to, for pictures too large to read quickly.
class CheckingSink : public vcl::TPictureSink {
  public:
    explicit CheckingSink(bool readRows = true) : readRows_(readRows) {}

    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override {
        if (begun_) Broke("Begin came twice");
        begun_ = true;
        Facts = facts;
        Layout = layout;
        delivered_.assign(static_cast<std::size_t>(layout.Height > 0 ? layout.Height : 0), 0);
        if (layout.Width <= 0 || layout.Height <= 0) Broke("Begin announced an empty picture");
        if (facts.Width != layout.Width || facts.Height != layout.Height) {
            Broke("the facts and the layout disagree on the size");
        }
    }
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        if (!begun_) Broke("rows came before Begin");
        if (ended_) Broke("rows came after End");
        if (first == nullptr || count <= 0) Broke("an empty band");
        const std::size_t rowBytes = Layout.RowBytes();
        for (int i = 0; i < count; ++i) {
            const int row = y + i;
            if (row < 0 || row >= Layout.Height) {
                Broke("row " + std::to_string(row) + " lies outside the picture");
                return;
            }
            if (delivered_[static_cast<std::size_t>(row)]++ != 0) {
                Broke("row " + std::to_string(row) + " came twice");
            }
            const std::uint8_t* bytes = first + stride * i;
            for (std::size_t b = 0; readRows_ && b < rowBytes; ++b) Sum = Sum * 31 + bytes[b];
        }
        RowCount += count;
    }
    void End() override {
        if (!begun_) Broke("End came before Begin");
        if (ended_) Broke("End came twice");
        ended_ = true;
        for (std::size_t y = 0; y < delivered_.size(); ++y) {
            if (delivered_[y] == 0) Broke("End came without row " + std::to_string(y));
        }
    }
    void Warning(const std::string& reason) override {
        if (ended_) Broke("a warning came after End");
        Warnings.push_back(reason);
    }

    bool Ended() const noexcept { return ended_; }

    vcl::TPictureFacts Facts;
    vcl::TPictureLayout Layout;
    std::vector<std::string> Warnings;
    std::string Fault;
    long RowCount = 0;
    std::uint64_t Sum = 0;

  private:
    void Broke(const std::string& rule) {
        if (Fault.empty()) Fault = rule;
    }

    bool readRows_;
    std::vector<int> delivered_;
    bool begun_ = false;
    bool ended_ = false;
};

// Keeps every row it is given; with `offerTargets` it offers its own memory for each row and
// counts the rows that arrived there, sparing the copy.
class KeepingSink : public CheckingSink {
  public:
    explicit KeepingSink(bool offerTargets) : CheckingSink(true), offerTargets_(offerTargets) {}

    void Begin(const vcl::TPictureFacts& facts, const vcl::TPictureLayout& layout) override {
        CheckingSink::Begin(facts, layout);
        Picture.assign(layout.RowBytes() * static_cast<std::size_t>(layout.Height), 0xEE);
    }
    std::uint8_t* RowTarget(int y) override {
        if (!offerTargets_ || y < 0 || y >= Layout.Height) return nullptr;
        return Row(y);
    }
    void Rows(int y, int count, const std::uint8_t* first, std::ptrdiff_t stride) override {
        CheckingSink::Rows(y, count, first, stride);
        if (!Fault.empty()) return;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t* bytes = first + stride * i;
            if (bytes == Row(y + i)) {
                ++RowsInPlace;
            } else {
                std::memcpy(Row(y + i), bytes, Layout.RowBytes());
            }
        }
    }

    std::uint8_t* Row(int y) {
        return Picture.data() + Layout.RowBytes() * static_cast<std::size_t>(y);
    }

    std::vector<std::uint8_t> Picture;
    long RowsInPlace = 0;

  private:
    bool offerTargets_;
};

}  // namespace codectest
