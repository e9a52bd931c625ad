#include "codecs/bmp_rle.h"

#include <string>

#include "vcl/bitmap.h"
#include "vcl/exception.h"

namespace vcl::bmp {

namespace {

class RleDecoder {
  public:
    RleDecoder(std::span<const std::uint8_t> data, int width, int height, bool rle4,
               TBitmap* target)
        : data_(data), width_(width), height_(height), rle4_(rle4), target_(target) {}

    void Run() {
        while (pos_ < data_.size()) {
            const std::uint8_t count = Next("a run");
            const std::uint8_t value = Next("a run");
            if (count > 0) {
                Encoded(count, value);
                continue;
            }
            switch (value) {
                case 0:  // end of line
                    CheckInPicture("end-of-line code");
                    x_ = 0;
                    ++line_;
                    break;
                case 1:
                    return;  // end of bitmap
                case 2:
                    Delta();
                    break;
                default:
                    Absolute(value);
                    break;
            }
        }
    }

  private:
    std::uint8_t Next(const char* inside) {
        if (pos_ >= data_.size()) Fail("data ends inside " + std::string(inside));
        return data_[pos_++];
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw EInvalidGraphic(std::string(rle4_ ? "RLE4 " : "RLE8 ") + what);
    }

    int Row() const { return height_ - 1 - line_; }

    void CheckInPicture(const char* what) const {
        if (line_ >= height_) Fail(std::string(what) + " passes the last row");
    }

    void CheckFits(int count, const char* what) const {
        CheckInPicture(what);
        if (count > width_ - x_)
            Fail(std::string(what) + " passes the end of row " + std::to_string(Row()));
    }

    void Put(std::uint8_t* row, int x, std::uint8_t index) const {
        if (!rle4_) {
            row[x] = index;
            return;
        }
        std::uint8_t& byte = row[x / 2];
        byte = (x % 2 == 0) ? static_cast<std::uint8_t>((byte & 0x0F) | (index << 4))
                            : static_cast<std::uint8_t>((byte & 0xF0) | (index & 0x0F));
    }

    void Encoded(int count, std::uint8_t value) {
        CheckFits(count, "run");
        if (target_ != nullptr) {
            std::uint8_t* row = target_->ScanLine(Row());
            for (int i = 0; i < count; ++i) {
                const std::uint8_t index =
                    rle4_ ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value;
                Put(row, x_ + i, index);
            }
        }
        x_ += count;
    }

    void Absolute(int count) {
        const std::size_t bytes =
            rle4_ ? static_cast<std::size_t>(count + 1) / 2 : static_cast<std::size_t>(count);
        const std::size_t padded = bytes + (bytes % 2);  // absolute runs end on a 16-bit boundary
        if (data_.size() - pos_ < padded) Fail("data ends inside an absolute run");
        CheckFits(count, "absolute run");
        if (target_ != nullptr) {
            std::uint8_t* row = target_->ScanLine(Row());
            const std::uint8_t* in = data_.data() + pos_;
            for (int i = 0; i < count; ++i) {
                const std::uint8_t index =
                    rle4_ ? ((i % 2 == 0) ? in[i / 2] >> 4 : in[i / 2] & 0x0F) : in[i];
                Put(row, x_ + i, index);
            }
        }
        pos_ += padded;
        x_ += count;
    }

    void Delta() {
        const int dx = Next("a delta code");
        const int dy = Next("a delta code");
        if (dx > width_ - x_) Fail("delta passes the end of row " + std::to_string(Row()));
        // Moving onto the row just past the last is allowed only when nothing is drawn there.
        if (dy > height_ - line_ || (dy == height_ - line_ && x_ + dx > 0)) {
            Fail("delta passes the last row");
        }
        x_ += dx;
        line_ += dy;
    }

    std::span<const std::uint8_t> data_;
    int width_;
    int height_;
    bool rle4_;
    TBitmap* target_;
    std::size_t pos_ = 0;
    int x_ = 0;
    int line_ = 0;  // counted from the bottom, as the data stores them
};

}  // namespace

void DecodeRle(std::span<const std::uint8_t> data, int width, int height, bool rle4,
               TBitmap* target) {
    RleDecoder(data, width, height, rle4, target).Run();
}

}  // namespace vcl::bmp
