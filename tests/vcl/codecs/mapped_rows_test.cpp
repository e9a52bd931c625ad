// Rows a decoder reads where the file lies in memory (a mapped file: PPM and uncompressed TIFF
// swapped to BGR where they lie) equal the rows it reads through the stream, whether or not the
// sink offers memory of its own; and WebP rows copied into the sink's memory equal those passed
// where libwebp wrote them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "case_name.h"
#include "checking_sink.h"
#include "pnm_fixtures.h"
#include "tiff_fixtures.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"
#include "webp_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The same bytes, but not in memory as far as a decoder can tell: it reads them.
class ReadOnlyStream final : public vcl::TStream {
  public:
    explicit ReadOnlyStream(const Bytes& bytes) : inner_(bytes) {}
    std::size_t Read(void* buffer, std::size_t count) override {
        return inner_.Read(buffer, count);
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        return inner_.Write(buffer, count);
    }
    std::int64_t Seek(std::int64_t offset, vcl::TSeekOrigin origin) override {
        return inner_.Seek(offset, origin);
    }
    std::int64_t Size() override { return inner_.Size(); }
    void SetSize(std::int64_t size) override { inner_.SetSize(size); }

  private:
    vcl::TBytesStream inner_;
};

// Samples that differ in every channel, so that a swap of red and blue shows.
std::vector<std::uint16_t> Samples(int width, int height, int channels) {
    std::vector<std::uint16_t> s(static_cast<std::size_t>(width * height * channels));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::uint16_t>((i * 29 + i / 7) % 256);
    return s;
}

// 2731 pixels make rows of 8193 bytes, padded to 8196, and 100 of them more than one band.
constexpr int kWidth = 2731;
constexpr int kHeight = 100;

Bytes Tiff(std::uint32_t rowsPerStrip) {
    tifftest::TiffPage page;
    page.width = kWidth;
    page.height = kHeight;
    page.rowsPerStrip = rowsPerStrip;
    page.samples = Samples(kWidth, kHeight, 3);
    return tifftest::WriteTiff(page);
}

Bytes LossyWebP() {
    codectest::WebPStill still;
    still.width = 301;
    still.height = 257;
    const std::vector<std::uint16_t> samples = Samples(still.width, still.height, 3);
    still.samples.assign(samples.begin(), samples.end());
    return codectest::EncodeWebP(still);
}

struct MappedCase {
    std::string name;
    Bytes bytes;
};

class MappedRows : public ::testing::TestWithParam<MappedCase> {};

TEST_P(MappedRows, EqualTheRowsReadThroughTheStream) {
    const Bytes& bytes = GetParam().bytes;
    codectest::CheckingSink read(codectest::RowUse::Kept);
    {
        ReadOnlyStream stream(bytes);
        vcl::DecodePicture(stream, read);
    }
    ASSERT_EQ(read.Faults(), "");
    ASSERT_TRUE(read.Ended());
    for (const codectest::RowUse use : {codectest::RowUse::Kept, codectest::RowUse::Offered}) {
        codectest::CheckingSink mapped(use);
        vcl::TBytesStream stream(bytes);
        vcl::DecodePicture(stream, mapped);
        EXPECT_EQ(mapped.Faults(), "");
        EXPECT_TRUE(mapped.Ended());
        EXPECT_EQ(mapped.RowCount(), read.RowCount());
        EXPECT_TRUE(mapped.Pixels() == read.Pixels())
            << (use == codectest::RowUse::Offered ? "into the sink's rows" : "from the decoder's");
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MappedRows,
                         ::testing::Values(MappedCase{"PPM",
                                                      pnmtest::Pnm(6, kWidth, kHeight, 255,
                                                                   Samples(kWidth, kHeight, 3))},
                                           MappedCase{"TIFF_one_strip", Tiff(0)},
                                           MappedCase{"TIFF_strips_of_7_rows", Tiff(7)},
                                           MappedCase{"WebP_lossy", LossyWebP()}),
                         [](const auto& row) { return row.param.name; });

}  // namespace
