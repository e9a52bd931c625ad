#pragma once
// One way for the readers' tests to decode a file: through DecodePicture into the checking sink,
// once with the sink's own rows offered and once without, so that both of a decoder's paths are
// checked against every rule of the sink protocol and against each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "checking_sink.h"
#include "vcl/exception.h"
#include "vcl/image_limits.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace codectest {

struct Decoded {
    std::string refusal;  // the toolkit's reason, "" when the picture came whole
    CheckingSink sink{RowUse::Offered};
};

inline Decoded Decode(const std::vector<std::uint8_t>& file, const vcl::TImageLimits& limits = {}) {
    Decoded offered;
    CheckingSink copied(RowUse::Kept);
    std::string copiedRefusal;
    for (CheckingSink* sink : {&offered.sink, &copied}) {
        std::string& refusal = sink == &copied ? copiedRefusal : offered.refusal;
        vcl::TBytesStream stream(file);
        try {
            vcl::DecodePicture(stream, *sink, limits);
        } catch (const vcl::Exception& e) {
            refusal = e.what();
            if (refusal.empty()) refusal = "a refusal without a reason";
        }
        EXPECT_EQ(sink->Faults(), "");
        EXPECT_EQ(sink->Ended(), refusal.empty()) << refusal;
    }
    EXPECT_EQ(offered.refusal, copiedRefusal) << "the sink's own rows change the outcome";
    if (offered.refusal.empty() && copiedRefusal.empty()) {
        EXPECT_EQ(Difference(offered.sink, copied), "");
    }
    return offered;
}

// The reason `file` is refused, or "" when it decodes whole.
inline std::string RefusalOf(const std::vector<std::uint8_t>& file,
                             const vcl::TImageLimits& limits = {}) {
    return Decode(file, limits).refusal;
}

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
