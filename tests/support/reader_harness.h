#pragma once
// One way for the readers' tests to decode a file: through DecodePicture into the checking sink,
// once with the sink's own rows offered and once without, so that both of a decoder's paths are
// checked against every rule of the sink protocol and against each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "checking_sink.h"
#include "vcl/exception.h"
#include "vcl/image_limits.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace codectest {

struct Decoded {
    std::string refusal;                    // the toolkit's reason, "" when the picture came whole
    std::optional<vcl::TFailureKind> kind;  // the refusal's kind
    CheckingSink sink{RowUse::Offered};
};

// A format's own decoder (codecs/decoders.h), called whatever the content says.
using Decoder = void (*)(vcl::TStream& stream, vcl::TPictureSink& sink,
                         const vcl::TImageLimits& limits);

// Decodes `file` through `decoder`, or DecodePicture when null, into the checking sink twice.
inline Decoded Decode(const std::vector<std::uint8_t>& file, const vcl::TImageLimits& limits = {},
                      Decoder decoder = nullptr) {
    Decoded offered;
    CheckingSink copied(RowUse::Kept);
    std::string copiedRefusal;
    for (CheckingSink* sink : {&offered.sink, &copied}) {
        std::string& refusal = sink == &copied ? copiedRefusal : offered.refusal;
        vcl::TBytesStream stream(file);
        try {
            if (decoder != nullptr) {
                decoder(stream, *sink, limits);
            } else {
                vcl::DecodePicture(stream, *sink, limits);
            }
        } catch (const vcl::Exception& e) {
            refusal = e.what();
            if (sink == &offered.sink) offered.kind = e.Kind();
            EXPECT_NE(refusal, "") << "a refusal without a reason";
            if (refusal.empty()) refusal = "?";
        }
        EXPECT_EQ(sink->Faults(), "");
        EXPECT_EQ(sink->Ended(), refusal.empty()) << refusal;
    }
    EXPECT_EQ(offered.refusal, copiedRefusal) << "the sink's own rows change the outcome";
    if (offered.refusal.empty() && copiedRefusal.empty()) {
        EXPECT_EQ(Difference(offered.sink, copied), "");
        // A sink that asks for deep rows gets the same 8-bit rows.
        CheckingSink deep(RowUse::Kept);
        deep.AskDeepRows();
        vcl::TBytesStream stream(file);
        try {
            if (decoder != nullptr) {
                decoder(stream, deep, limits);
            } else {
                vcl::DecodePicture(stream, deep, limits);
            }
        } catch (const vcl::Exception& e) {
            ADD_FAILURE() << "refused when deep rows are asked for: " << e.what();
        }
        EXPECT_EQ(Difference(deep, copied), "") << "with deep rows asked for";
    }
    return offered;
}

// The reason `file` is refused, or "" when it decodes whole; unless `mayBegin`, a refusal must
// come before Begin (from the header, before anything of the picture's size is made).
inline std::string RefusalOf(const std::vector<std::uint8_t>& file,
                             const vcl::TImageLimits& limits = {}, bool mayBegin = true) {
    const Decoded decoded = Decode(file, limits);
    if (!mayBegin && !decoded.refusal.empty()) {
        EXPECT_FALSE(decoded.sink.Begun()) << "refused only after Begin: " << decoded.refusal;
    }
    return decoded.refusal;
}

// The same, with the refusal's kind into `kind`.
inline std::string RefusalOf(const std::vector<std::uint8_t>& file, const vcl::TImageLimits& limits,
                             std::optional<vcl::TFailureKind>* kind) {
    const Decoded decoded = Decode(file, limits);
    *kind = decoded.kind;
    return decoded.refusal;
}

// One row of the readers' table: a whole picture of a format, which every reader's harness
// test cuts short and holds to the pixel limit. Each format's test file gives its rows
// (FORMATReaderCases); the table lists those functions.
struct ReaderCase {
    std::string name;
    std::function<std::vector<std::uint8_t>()> make;  // made when the test runs, not when listed
    int width = 0;
    int height = 0;
    Decoder decoder = nullptr;
    // The lengths to cut the file to; empty: every length below `wholeFrom`.
    std::vector<std::size_t> (*cuts)(std::size_t size) = nullptr;
    // From this length on a cut may still read whole (a plain PNM's last number has no end
    // mark); 0: the file's size.
    std::size_t (*wholeFrom)(const std::vector<std::uint8_t>& file) = nullptr;
    // What the refusal of a cut from `reasonFrom` bytes on says; "": any reason.
    std::string cutReason;
    std::size_t reasonFrom = 0;
};

inline void PrintTo(const ReaderCase& row, std::ostream* out) {
    *out << row.name;
}

// Each format's rows, defined in its own test file; a new format is one line here and one entry
// in the list below.
std::vector<ReaderCase> BmpReaderCases();
std::vector<ReaderCase> GifReaderCases();
std::vector<ReaderCase> HeifReaderCases();
std::vector<ReaderCase> Jpeg2000ReaderCases();
std::vector<ReaderCase> JpegReaderCases();
std::vector<ReaderCase> JxlReaderCases();
std::vector<ReaderCase> PngReaderCases();
std::vector<ReaderCase> PnmReaderCases();
std::vector<ReaderCase> RawReaderCases();
std::vector<ReaderCase> TiffReaderCases();
std::vector<ReaderCase> WebPReaderCases();

// One format a line, so that formats added on two branches merge.
// clang-format off
inline constexpr std::vector<ReaderCase> (*kReaderFormats[])() = {
    BmpReaderCases,
    GifReaderCases,
    HeifReaderCases,
    Jpeg2000ReaderCases,
    JpegReaderCases,
    JxlReaderCases,
    PngReaderCases,
    PnmReaderCases,
    RawReaderCases,
    TiffReaderCases,
    WebPReaderCases,
};
// clang-format on

inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The regular files of a folder, sorted; a folder that is missing or empty fails the test that
// walks it, which would otherwise check nothing.
inline std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty()) << folder << " holds no file";
    return files;
}

}  // namespace codectest
