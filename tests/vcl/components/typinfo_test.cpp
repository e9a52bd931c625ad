/*
 * Tests the type records that describe enumerations and classes at run time. An enumeration record
 * is built from its member names, ordinal size and lowest value, derives its highest value from
 * them and refuses combinations that cannot exist. A class record is reached through the class
 * object, leads back to it, and links to its parent's record. Errors are checked by fragments of
 * their message, so the wording of those fragments is part of what the tests fix.
 */
#include "vcl/typinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/class_ref.h"
#include "vcl/combo_box.h"
#include "vcl/component.h"

namespace {

using vcl::TEnumTypeInfo;

TEST(TypeInfo, EnumerationRecord) {
    // The last two arguments are the ordinal size in bytes and the lowest value. Three members
    // from 0 give a highest value of 0 + 3 - 1 = 2.
    const TEnumTypeInfo info("TShade", "Tests", {"shLight", "shMedium", "shDark"}, 1, 0);
    EXPECT_EQ(info.Kind(), vcl::tkEnumeration);
    EXPECT_EQ(info.Name(), "TShade");
    EXPECT_EQ(info.UnitName(), "Tests");
    EXPECT_EQ(info.OrdinalSize(), 1);
    EXPECT_EQ(info.MinValue(), 0);
    EXPECT_EQ(info.MaxValue(), 2);
    EXPECT_EQ(info.MemberName(1), "shMedium");
    EXPECT_EQ(info.MemberValue("shDark"), 2);
    EXPECT_EQ(info.MemberValue("SHDARK"), 2);  // identifiers ignore ASCII case
    EXPECT_EQ(info.MemberValue("shDarker"), std::nullopt);
    EXPECT_EQ(info.MemberValue(""), std::nullopt);
    // One below and one above the valid range 0..2. The message must show the type name and that
    // range.
    for (const int bad : {-1, 3}) {
        try {
            info.MemberName(bad);
            FAIL() << bad;
        } catch (const vcl::EInvalidOperation& e) {
            EXPECT_NE(std::string(e.what()).find("TShade (0..2)"), std::string::npos) << e.what();
        }
    }
}

TEST(TypeInfo, EnumerationRecordsThatCannotBeAreRefused) {
    // The last three rows miss the range by one: two members from 255 need 256 in one byte, -129
    // lies below -128, and two members from 65535 need 65536 in two bytes.
    const struct {
        std::vector<std::string> members;
        int size;
        int min;
        const char* fault;
    } rows[] = {
        {{}, 1, 0, "no members"},
        {{"a", ""}, 1, 0, "has no name"},
        {{"a", "A"}, 1, 0, "repeats"},
        {{"a"}, 3, 0, "is not 1, 2 or 4"},
        {{"a", "b"}, 1, 255, "do not fit"},
        {{"a"}, 1, -129, "do not fit"},
        {{"a", "b"}, 2, 65535, "do not fit"},
    };
    for (const auto& row : rows) {
        try {
            TEnumTypeInfo("TBad", "Tests", row.members, row.size, row.min);
            FAIL() << row.fault;
        } catch (const vcl::EInvalidOperation& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(row.fault), std::string::npos) << message;
            EXPECT_NE(message.find("TBad"), std::string::npos) << message;
        }
    }
    // The edges that do fit.
    EXPECT_EQ(TEnumTypeInfo("T", "U", {"a", "b"}, 1, 254).MaxValue(), 255);
    // A negative lowest value makes the ordinal signed. The record above reaches 255 in the same
    // single byte, which only an unsigned ordinal can hold.
    EXPECT_EQ(TEnumTypeInfo("T", "U", {"a"}, 1, -128).MinValue(), -128);
    EXPECT_FALSE(TEnumTypeInfo("T", "U", {"a"}, 1, -128).OrdinalUnsigned());
}

TEST(TypeInfo, ClassRecordFollowsTheClassObject) {
    const vcl::TClassTypeInfo& info = vcl::ClassOf<vcl::TComboBox>().TypeInfo();
    EXPECT_EQ(info.Kind(), vcl::tkClass);
    EXPECT_EQ(info.Name(), "TComboBox");
    EXPECT_EQ(info.UnitName(), "StdControls");
    EXPECT_EQ(&info.ClassType(), &vcl::ClassOf<vcl::TComboBox>());
    EXPECT_TRUE(info.HasProperty("Items"));
    EXPECT_TRUE(info.HasProperty("Name"));
    // Property names are matched with case, unlike the enumeration members above.
    EXPECT_FALSE(info.HasProperty("items"));

    std::vector<std::string> chain;
    // Walks from the class up to the root, whose ParentInfo is null and ends the loop.
    for (const vcl::TClassTypeInfo* i = &info; i != nullptr; i = i->ParentInfo()) {
        chain.push_back(i->Name());
    }
    EXPECT_EQ(chain,
              (std::vector<std::string>{"TComboBox", "TWinControl", "TControl", "TComponent"}));
    // Through the base record, as a host that holds only a TTypeInfo sees it.
    const vcl::TTypeInfo& base = info;
    EXPECT_EQ(base.Name(), "TComboBox");
}

}  // namespace
