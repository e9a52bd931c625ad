/*
 * Registers the unit twice and looks up its palette page after each call, expecting the one class
 * object that belongs to the edition being built. A second registration that added the class again
 * would show up as a page of two classes.
 */
#include "hgm/register.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "hgm/type_info.h"
#include "vcl/registration.h"

namespace {

// Each edition offers exactly one class on "QIVA"; registering again changes nothing.
TEST(Register, PutsTheEditionsOneClassOnQiva) {
#if HGM_FULL_EDITION
    const vcl::TClass* const expected = &hgm::THistoGramControlClass();
#else
    const vcl::TClass* const expected = &hgm::THistoGramClass();
#endif
    for (int call = 0; call < 2; ++call) {
        hgm::Register();
        const auto pages = vcl::PalettePages();
        const auto page = std::find_if(pages.begin(), pages.end(),
                                       [](const vcl::TPalettePage& p) { return p.Name == "QIVA"; });
        ASSERT_NE(page, pages.end());
        ASSERT_EQ(page->Classes.size(), 1u);
        EXPECT_EQ(page->Classes[0], expected);
    }
}

}  // namespace
