/*
 * Pins down the type records that the unit publishes: one for an enumeration and one for each of
 * its two classes. The tests read them through accessor functions and compare names, order,
 * storage and parent.
 */
#include "hgm/type_info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hgm/grad_style.h"

namespace {

TEST(HgmTypeInfo, NewGradStyleRecord) {
    const vcl::TEnumTypeInfo& info = hgm::TNewGradStyleTypeInfo();
    EXPECT_EQ(info.Kind(), vcl::tkEnumeration);
    EXPECT_EQ(info.Name(), "TNewGradStyle");
    EXPECT_EQ(info.UnitName(), "HGM");
    // Names stand in order of their values, so gsVertical is 0 and gsHorizontal is 1.
    EXPECT_EQ(info.MemberNames(), (std::vector<std::string>{"gsVertical", "gsHorizontal"}));
    EXPECT_EQ(info.OrdinalSize(), 1);
    EXPECT_TRUE(info.OrdinalUnsigned());
    EXPECT_EQ(info.MinValue(), 0);
    EXPECT_EQ(info.MaxValue(), 1);
    const struct {
        hgm::TNewGradStyle value;
        const char* name;
    } rows[] = {{hgm::gsVertical, "gsVertical"}, {hgm::gsHorizontal, "gsHorizontal"}};
    // Looks up both ways, from value to name and from name back to value.
    for (const auto& row : rows) {
        EXPECT_EQ(info.MemberName(row.value), row.name);
        EXPECT_EQ(info.MemberValue(row.name), static_cast<int>(row.value));
    }
    // 2 is the first value past MaxValue and has to be refused.
    EXPECT_THROW(info.MemberName(2), vcl::EInvalidOperation);
    EXPECT_EQ(&info, &hgm::TNewGradStyleTypeInfo());  // one record for the process
}

TEST(HgmTypeInfo, ClassRecordsOfTheUnit) {
    const vcl::TClass* classes[] = {&hgm::THistoGramClass(), &hgm::THistoGramControlClass()};
    const char* names[] = {"THistoGram", "THistoGramControl"};
    for (int i = 0; i < 2; ++i) {
        const vcl::TClassTypeInfo& info = classes[i]->TypeInfo();
        EXPECT_EQ(info.Kind(), vcl::tkClass);
        EXPECT_EQ(info.Name(), names[i]);
        EXPECT_EQ(info.UnitName(), "HGM");
        ASSERT_NE(info.ParentInfo(), nullptr);
        EXPECT_EQ(info.ParentInfo()->Name(), "TPanel");
        // Equal lists mean that neither class publishes a property beyond those of TPanel.
        EXPECT_EQ(info.PropertyNames(), info.ParentInfo()->PropertyNames());
    }
}

}  // namespace
