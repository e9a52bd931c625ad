// Files the fuzz targets found faults with, kept as they were found (they are also in the fuzz
// corpora): each is refused with its reason, and under the sanitizers without a leak or a bad
// access.
#include <gtest/gtest.h>

#include <string>

#include "vcl/bitmap.h"
#include "vcl/exception.h"
#include "vcl/picture_file.h"

namespace {

const std::string kFindings = std::string(HGM_SOURCE_DIR) + "/tests/vcl/codecs/fuzz_findings/";

TEST(FuzzFindings, AreRefusedWithTheirReason) {
    const struct {
        const char* file;
        const char* fault;  // what went wrong before
        const char* reason;
    } rows[] = {
        {"heif-dav1d-leak.avif", "libheif's dav1d plugin leaked the AV1 data dav1d refused",
         "the AVIF picture's coded data are damaged"},
        {"heif-grid-allocation.heic",
         "libheif allocated a grid of its data's size (18730x18688), not of its 8x8 'ispe'",
         "18730x18688 pixels, more than the limit"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.file << " (" << row.fault << ")");
        vcl::TBitmap bitmap;
        try {
            vcl::LoadPictureFromFile(kFindings + row.file, bitmap);
            ADD_FAILURE() << "accepted";
        } catch (const vcl::EInvalidGraphic& e) {
            EXPECT_NE(std::string(e.what()).find(row.reason), std::string::npos) << e.what();
        }
    }
}

}  // namespace
