// The fuzzers' seeds and what the fuzzers found. Every seed decodes whole, without a warning and
// by the sink protocol's rules, or a fuzzer would start from refusals. Every finding, kept as it
// was found in findings/, is refused with its reason or delivered whole, and under the sanitizers
// without a leak or a bad access; each has a row here saying what it found.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "reader_harness.h"
#include "vcl/picture_file.h"

namespace {

namespace fs = std::filesystem;
using codectest::Decode;
using codectest::Decoded;
using codectest::FileBytes;
using codectest::FilesIn;

const fs::path kSource(HGM_SOURCE_DIR);

// A reader's seed folder under fuzz/corpus. (The differential PNG, conversion and package
// targets' seeds are not pictures of a format.)
struct SeedFolder {
    const char* folder;
    std::vector<vcl::TPictureFormat> formats;  // what detection must find in each seed
    std::size_t fewest;                        // seeds the folder holds at least
};

void PrintTo(const SeedFolder& row, std::ostream* out) {
    *out << row.folder;
}

class Seeds : public ::testing::TestWithParam<SeedFolder> {};

const fs::path kFindingsFolder = kSource / "tests" / "vcl" / "codecs" / "findings";

// A fuzzer's corpus keeps its findings beside the seeds; they are checked as findings.
bool IsFinding(const std::vector<std::uint8_t>& file) {
    static const std::set<std::vector<std::uint8_t>> findings = [] {
        std::set<std::vector<std::uint8_t>> all;
        for (const fs::path& path : FilesIn(kFindingsFolder)) all.insert(FileBytes(path));
        return all;
    }();
    return findings.count(file) != 0;
}

TEST_P(Seeds, DecodeWholeWithoutAWarning) {
    const SeedFolder& row = GetParam();
    std::size_t seeds = 0;
    for (const fs::path& path : FilesIn(kSource / "fuzz" / "corpus" / row.folder)) {
        SCOPED_TRACE(path.filename().string());
        const auto file = FileBytes(path);
        if (IsFinding(file)) continue;
        ++seeds;
        const auto detected = vcl::DetectPictureFormat(file);
        ASSERT_TRUE(detected.has_value());
        EXPECT_NE(std::find(row.formats.begin(), row.formats.end(), *detected), row.formats.end())
            << vcl::PictureFormatName(*detected);
        const Decoded decoded = Decode(file);
        EXPECT_EQ(decoded.refusal, "");
        EXPECT_TRUE(decoded.sink.Warnings().empty()) << decoded.sink.Warnings().front();
    }
    EXPECT_GE(seeds, row.fewest);
}

using F = vcl::TPictureFormat;
const SeedFolder kSeedFolders[] = {
    {"bmp", {F::Bmp}, 10},   {"png", {F::Png}, 10},           {"jpeg", {F::Jpeg}, 7},
    {"tiff", {F::Tiff}, 10}, {"pnm", {F::Pnm}, 10},           {"gif", {F::Gif}, 5},
    {"webp", {F::WebP}, 5},  {"heif", {F::Heif, F::Avif}, 5},
};

std::string SeedName(const ::testing::TestParamInfo<SeedFolder>& info) {
    return info.param.folder;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Seeds, ::testing::ValuesIn(kSeedFolders), SeedName);

// Each file of findings/: what went wrong with it before, and what it gives now.
struct Finding {
    const char* file;
    const char* fault;
    const char* reason;  // a fragment of the refusal; "" when the picture now comes whole
};

const Finding kFindings[] = {
    {"heif-dav1d-leak.avif", "libheif's dav1d plugin leaked the AV1 data dav1d refused",
     "the AVIF picture's coded data are damaged"},
    {"heif-grid-allocation.heic",
     "libheif allocated a grid of its data's size (18730x18688), not of its 8x8 'ispe'",
     "18730x18688 pixels, more than the limit"},
    {"heif-nclx-leak.avif",
     "libheif handed out a colour description it called faulty, and it was not freed",
     "the AVIF picture's coded data are damaged"},
    {"heif-bits-unlike-declared.heic",
     "a 12-bit HEIF whose data decode to other bits was taken by libde265 directly, and refused "
     "by libheif when the stored samples were asked for",
     "Decoded image does not have the bit depth signaled in the file"},
    {"ojpeg-bilevel-palette-on-24bit.tif",
     "a bilevel old-style JPEG page took the plain path's palette into a 24-bit layout",
     "rows 1 to 9 of the TIFF picture cannot be decoded"},
    {"webp-alpha-refused-incrementally.webp",
     "libwebp's incremental decoder refused a frame's alpha its whole-picture decoder takes: an "
     "analysis refused the file a bitmap loaded",
     ""},
    {"ycbcr-2048-bit-samples.tif",
     "libtiff's YCbCr conversion skipped the depth check and shifted by 2048 bits",
     "the TIFF file's samples have 2048 bits; this reader takes 1 to 16"},
};

TEST(Findings, AreRefusedWithTheirReasonOrDeliveredWhole) {
    std::set<std::string> seen;
    for (const fs::path& path : FilesIn(kFindingsFolder)) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        seen.insert(name);
        const Finding* row = nullptr;
        for (const Finding& f : kFindings) {
            if (name == f.file) row = &f;
        }
        if (row == nullptr) {
            ADD_FAILURE() << "a finding without a row saying what it found";
            continue;
        }
        SCOPED_TRACE(row->fault);
        const Decoded decoded = Decode(FileBytes(path), vcl::TImageLimits{1u << 20});
        if (*row->reason == '\0') {
            EXPECT_EQ(decoded.refusal, "");
        } else {
            EXPECT_NE(decoded.refusal.find(row->reason), std::string::npos) << decoded.refusal;
        }
    }
    for (const Finding& f : kFindings) EXPECT_EQ(seen.count(f.file), 1u) << f.file << " is gone";
}

}  // namespace
