/*
 * Ties the unit's plain panel class to the free functions of the same names. One test reads the
 * class object and then creates an instance through it on a form. The other paints a small bitmap,
 * calls each method beside its free function with equal arguments, and compares what comes back.
 * The functions are the yardstick, so these tests show agreement between the two and not that the
 * numbers themselves are right.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hgm/bmp_info.h"
#include "hgm/channel_histogram.h"
#include "hgm/gradation.h"
#include "hgm/histogram.h"
#include "hgm/rgb_count.h"
#include "hgm/type_info.h"
#include "vcl/form.h"

namespace {

using hgm::THistoGram;

// A 3 by 2 picture of four colours, one of them twice.
void Paint(vcl::TBitmap& bmp) {
    bmp.SetPixelFormat(vcl::pf24bit);
    bmp.SetSize(3, 2);
    // Bytes run blue, green, red, so row 0 is red, green, blue and row 1 is red, a grey of level
    // 9, black.
    const std::uint8_t rows[2][9] = {{0, 0, 255, 0, 255, 0, 255, 0, 0},
                                     {0, 0, 255, 9, 9, 9, 0, 0, 0}};
    for (int y = 0; y < 2; ++y) std::copy(rows[y], rows[y] + 9, bmp.ScanLine(y));
}

// Joins the rows from the top down through ScanLine, so two bitmaps compare by content wherever
// their rows lie in memory.
std::string Bytes(const vcl::TBitmap& bmp) {
    std::string out;
    for (int y = 0; y < bmp.Height(); ++y) {
        const auto* row = bmp.ScanLine(y);
        out.append(reinterpret_cast<const char*>(row), bmp.RowBytes());
    }
    return out;
}

TEST(HistoGramClass, IsAPlainPanelOfUnitHGM) {
    const vcl::TClass& cls = hgm::THistoGramClass();
    EXPECT_EQ(&cls, &vcl::ClassOf<THistoGram>());
    EXPECT_EQ(cls.ClassName(), "THistoGram");
    EXPECT_EQ(cls.UnitName(), "HGM");
    EXPECT_EQ(cls.ClassParent(), &vcl::ClassOf<vcl::TPanel>());
    EXPECT_EQ(cls.PublishedProperties(), vcl::ClassOf<vcl::TPanel>().PublishedProperties());
    static_assert(sizeof(THistoGram) == sizeof(vcl::TPanel), "THistoGram adds no fields");

    // Placed on a form through the class object alone: a panel with the panel's defaults.
    vcl::TForm form(nullptr);
    // The form becomes the owner and frees the panel when it goes out of scope, so the test must
    // not delete it.
    vcl::TComponent* made = cls.Create(&form);
    const auto* histogram = vcl::CheckedCast<THistoGram>(made);
    EXPECT_EQ(histogram->ClassName(), "THistoGram");
    EXPECT_EQ(histogram->Owner(), &form);
    EXPECT_EQ(histogram->Width(), vcl::TPanel::kDefaultWidth);
    EXPECT_EQ(histogram->Height(), vcl::TPanel::kDefaultHeight);
    EXPECT_EQ(histogram->Color(), vcl::clBtnFace);
    EXPECT_EQ(histogram->ComponentCount(), 0);
    EXPECT_EQ(histogram->ControlCount(), 0);
    EXPECT_TRUE(vcl::Is<vcl::TPanel>(histogram));
    EXPECT_FALSE(vcl::Is<vcl::TForm>(histogram));
}

TEST(HistoGramClass, MethodsGiveWhatTheAnalysesGive) {
    THistoGram histogram(nullptr);  // any instance serves, even one without owner or heap
    vcl::TBitmap source;
    Paint(source);

    EXPECT_EQ(histogram.GetRGBCount(source), hgm::GetRGBCount(source));

    vcl::TBitmap byMethod;
    vcl::TBitmap byFunction;
    // Both targets get the same size beforehand, so the byte strings of the two gradations can be
    // compared whole.
    byMethod.SetSize(20, 10);
    byFunction.SetSize(20, 10);
    histogram.MakeGradation(byMethod, vcl::clRed, vcl::clBlue, hgm::gsHorizontal);
    hgm::MakeGradation(byFunction, vcl::clRed, vcl::clBlue, hgm::gsHorizontal);
    EXPECT_EQ(Bytes(byMethod), Bytes(byFunction));

    hgm::TChannelCounts m[4] = {};
    hgm::TChannelCounts f[4] = {};
    vcl::TBitmap mb[4];
    vcl::TBitmap fb[4];
    histogram.GetHistoGram(source, m[0], m[1], m[2], m[3], mb[0], mb[1], mb[2], mb[3]);
    hgm::GetHistoGram(source, f[0], f[1], f[2], f[3], fb[0], fb[1], fb[2], fb[3]);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m[i], f[i]) << "channel " << i;
        EXPECT_EQ(Bytes(mb[i]), Bytes(fb[i])) << "chart " << i;
    }

    std::string mt[4];
    std::string ft[4];
    vcl::TBitmap mp;
    vcl::TBitmap fp;
    histogram.GetBMPInfo(source, mp, mt[0], mt[1], mt[2], mt[3]);
    hgm::GetBMPInfo(source, fp, ft[0], ft[1], ft[2], ft[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mt[i], ft[i]) << "text " << i;
    EXPECT_EQ(Bytes(mp), Bytes(fp));
}

}  // namespace
