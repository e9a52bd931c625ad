#pragma once
// One row of a reader's cases of the readers' leniency table (vcl/src/codecs/README.md) and the
// check every such row gets: the file is taken silently, taken with one warning, or refused with
// a reason, and the sink protocol holds either way.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checking_sink.h"
#include "vcl/exception.h"
#include "vcl/memory_stream.h"
#include "vcl/picture_file.h"

namespace codectest {

enum class Outcome { Taken, Warned, Refused };

struct LeniencyRow {
    const char* policy;  // the table's row
    const char* name;
    std::vector<std::uint8_t> file;
    Outcome outcome;
    const char* fragment;      // in the warning or the refusal
    bool beforeBegin = false;  // refused before the sink hears of the picture
    std::uint64_t maxPixels = vcl::TImageLimits{}.MaxPixels;
    // A refusal's kind, which the table's row decides: data that ends early, and a header that
    // declares more than the file holds, are truncated; data the form does not allow is damaged.
    // Unchecked when not given.
    std::optional<vcl::TFailureKind> kind = {};
};

inline void CheckLeniencyRow(const LeniencyRow& row) {
    CheckingSink sink;
    vcl::TBytesStream stream(row.file);
    std::string refusal;
    std::optional<vcl::TFailureKind> kind;
    try {
        vcl::DecodePicture(stream, sink, vcl::TImageLimits{row.maxPixels});
    } catch (const vcl::EInvalidGraphic& e) {
        refusal = e.what();
        kind = e.Kind();
    }
    EXPECT_EQ(sink.Faults(), "");
    switch (row.outcome) {
        case Outcome::Taken:
            EXPECT_EQ(refusal, "");
            EXPECT_TRUE(sink.Ended());
            EXPECT_TRUE(sink.Warnings().empty()) << sink.Warnings().front();
            break;
        case Outcome::Warned:
            EXPECT_EQ(refusal, "");
            EXPECT_TRUE(sink.Ended());
            ASSERT_EQ(sink.Warnings().size(), 1u);
            EXPECT_NE(sink.Warnings()[0].find(row.fragment), std::string::npos)
                << sink.Warnings()[0];
            break;
        case Outcome::Refused:
            EXPECT_FALSE(sink.Ended());
            EXPECT_FALSE(refusal.empty());
            EXPECT_NE(refusal.find(row.fragment), std::string::npos) << "refusal: " << refusal;
            if (row.beforeBegin) {
                EXPECT_FALSE(sink.Begun()) << "refused after Begin";
            }
            if (row.kind) {
                EXPECT_EQ(kind, row.kind) << "refusal: " << refusal;
            }
            break;
    }
}

}  // namespace codectest
