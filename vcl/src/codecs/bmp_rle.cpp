#include "codecs/bmp_rle.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "codecs/decoder_support.h"
#include "vcl/exception.h"

namespace vcl::bmp {

namespace {

class RleDecoder {
  public:
    RleDecoder(BufferedReader& data, int width, int height, bool rle4, RowSlots* rows)
        : data_(data), width_(width), height_(height), rle4_(rle4), rows_(rows) {}

    void Run() {
        OpenLine();
        for (;;) {
            const std::uint8_t* first = data_.Take(1);
            if (first == nullptr) return DataEnded();
            const std::uint8_t count = *first;
            const std::uint8_t value = Next("a run");
            if (count > 0) {
                Encoded(count, value);
                continue;
            }
            switch (value) {
                case 0:  // end of line
                    CheckInPicture("end-of-line code");
                    x_ = 0;
                    NextLines(1);
                    break;
                case 1:  // end of bitmap: the rest stays index 0
                    NextLines(height_ - line_);
                    return;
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
        const std::uint8_t* byte = data_.Take(1);
        if (byte == nullptr)
            Fail("data ends inside " + std::string(inside), TFailureKind::Truncated);
        return *byte;
    }

    [[noreturn]] void Fail(const std::string& what,
                           TFailureKind kind = TFailureKind::Damaged) const {
        throw EInvalidGraphic(std::string(rle4_ ? "RLE4 " : "RLE8 ") + what, kind);
    }

    int Row() const { return height_ - 1 - line_; }

    void CheckInPicture(const char* what) const {
        if (line_ >= height_) Fail(std::string(what) + " passes the last row");
    }

    // Data may end without an end-of-bitmap code once every pixel is written; before that the
    // picture is not complete, and counting it would count what the file does not hold.
    void DataEnded() {
        if (line_ == height_ - 1 && x_ == width_) {
            NextLines(1);
            return;
        }
        if (line_ >= height_) return;
        const int row = Row();
        Fail("data ends before the end-of-bitmap code, with " +
                 (row == 0 ? std::string("row 0") : "rows 0 to " + std::to_string(row)) +
                 " not filled",
             TFailureKind::Truncated);
    }

    // Starts the row of line_, all index 0.
    void OpenLine() {
        if (rows_ == nullptr || line_ >= height_) return;
        row_ = rows_->Row(Row());
        std::memset(row_, 0, rows_->RowBytes());
    }

    // Hands over the current row and `count` - 1 rows after it (left at index 0), and starts the
    // next.
    void NextLines(int count) {
        for (int i = 0; i < count && line_ < height_; ++i) {
            if (rows_ != nullptr) rows_->Deliver(Row());
            ++line_;
            OpenLine();
        }
    }

    void Put(int x, std::uint8_t index) const {
        if (!rle4_) {
            row_[x] = index;
            return;
        }
        std::uint8_t& byte = row_[x / 2];
        byte = (x % 2 == 0) ? static_cast<std::uint8_t>((byte & 0x0F) | (index << 4))
                            : static_cast<std::uint8_t>((byte & 0xF0) | (index & 0x0F));
    }

    // How many of `count` pixels fit in the rest of the row: a longer run is clipped.
    int Fitting(int count) const { return std::min(count, width_ - x_); }

    void Encoded(int count, std::uint8_t value) {
        CheckInPicture("run");
        const int fit = Fitting(count);
        if (rows_ != nullptr) {
            for (int i = 0; i < fit; ++i) {
                const std::uint8_t index =
                    rle4_ ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value;
                Put(x_ + i, index);
            }
        }
        x_ += fit;
    }

    void Absolute(int count) {
        const std::size_t bytes =
            rle4_ ? static_cast<std::size_t>(count + 1) / 2 : static_cast<std::size_t>(count);
        const std::size_t padded = bytes + (bytes % 2);  // absolute runs end on a 16-bit boundary
        const std::uint8_t* in = data_.Take(padded);
        if (in == nullptr) Fail("data ends inside an absolute run", TFailureKind::Truncated);
        CheckInPicture("absolute run");
        const int fit = Fitting(count);
        if (rows_ != nullptr) {
            for (int i = 0; i < fit; ++i) {
                const std::uint8_t index =
                    rle4_ ? ((i % 2 == 0) ? in[i / 2] >> 4 : in[i / 2] & 0x0F) : in[i];
                Put(x_ + i, index);
            }
        }
        x_ += fit;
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
        NextLines(dy);
    }

    BufferedReader& data_;
    int width_;
    int height_;
    bool rle4_;
    RowSlots* rows_;
    std::uint8_t* row_ = nullptr;  // the row of line_ while rows are delivered
    int x_ = 0;
    int line_ = 0;  // counted from the bottom, as the data stores them
};

}  // namespace

void DecodeRle(BufferedReader& data, int width, int height, bool rle4, RowSlots* rows) {
    RleDecoder(data, width, height, rle4, rows).Run();
}

}  // namespace vcl::bmp
