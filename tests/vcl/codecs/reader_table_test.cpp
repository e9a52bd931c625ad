// Every reader under one harness, over the table of every format's pictures: a file cut short is
// refused (by the sink protocol's rules, through the sink's own rows and the decoder's, leaving a
// caller's bitmap as it was), and the pixel limit counts the picture, refusing one pixel over it
// before Begin and taking the picture at exactly the limit. A new format is a rows function in
// its test file, named in reader_harness.h's list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "case_name.h"
#include "reader_harness.h"
#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace codectest {
namespace {

std::vector<ReaderCase> AllReaderCases() {
    std::vector<ReaderCase> all;
    for (const auto rows : kReaderFormats) {
        for (ReaderCase& row : rows()) all.push_back(std::move(row));
    }
    return all;
}

class Reader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, RefusesEveryCutOfTheFile) {
    const ReaderCase& row = GetParam();
    const std::vector<std::uint8_t> file = row.make();
    ASSERT_EQ(Decode(file, {}, row.decoder).refusal, "") << "the whole file";
    std::vector<std::size_t> cuts;
    if (row.cuts != nullptr) {
        cuts = row.cuts(file.size());
    } else {
        const std::size_t end = row.wholeFrom != nullptr ? row.wholeFrom(file) : file.size();
        for (std::size_t cut = 0; cut < end; ++cut) cuts.push_back(cut);
    }
    ASSERT_FALSE(cuts.empty());
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE(::testing::Message() << "cut at " << cut << " of " << file.size());
        ASSERT_LT(cut, file.size());
        const std::vector<std::uint8_t> part(file.begin(),
                                             file.begin() + static_cast<std::ptrdiff_t>(cut));
        const Decoded decoded = Decode(part, {}, row.decoder);
        ASSERT_FALSE(decoded.refusal.empty()) << "read whole";
        if (!row.cutReason.empty() && cut >= row.reasonFrom) {
            EXPECT_NE(decoded.refusal.find(row.cutReason), std::string::npos) << decoded.refusal;
        }
        // A failing read leaves the caller's bitmap as it was.
        vcl::TBitmap bitmap;
        bitmap.SetPixelFormat(vcl::pf8bit);
        bitmap.SetSize(2, 3);
        bitmap.ScanLine(0)[0] = 42;
        vcl::TBytesStream stream(part);
        EXPECT_THROW(vcl::ReadPicture(stream, bitmap), vcl::Exception);
        EXPECT_EQ(bitmap.PixelFormat(), vcl::pf8bit);
        EXPECT_EQ(bitmap.Width(), 2);
        EXPECT_EQ(bitmap.ScanLine(0)[0], 42);
    }
}

TEST_P(Reader, CountsThePictureAgainstThePixelLimit) {
    const ReaderCase& row = GetParam();
    const std::vector<std::uint8_t> file = row.make();
    const auto pixels =
        static_cast<std::uint64_t>(row.width) * static_cast<std::uint64_t>(row.height);
    const Decoded over = Decode(file, vcl::TImageLimits{pixels - 1}, row.decoder);
    const std::string size = std::to_string(row.width) + "x" + std::to_string(row.height);
    EXPECT_NE(
        over.refusal.find(size + " pixels, more than the limit of " + std::to_string(pixels - 1)),
        std::string::npos)
        << over.refusal;
    EXPECT_FALSE(over.sink.Begun()) << "refused only after Begin";
    const Decoded at = Decode(file, vcl::TImageLimits{pixels}, row.decoder);
    EXPECT_EQ(at.refusal, "");
    EXPECT_EQ(at.sink.Layout().Width, row.width);
    EXPECT_EQ(at.sink.Layout().Height, row.height);
}

INSTANTIATE_TEST_SUITE_P(Every, Reader, ::testing::ValuesIn(AllReaderCases()),
                         fixtures::CaseNameOfRow());

}  // namespace
}  // namespace codectest
