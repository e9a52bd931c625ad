/*
 * Checks the class objects that stand for component classes at run time. Two classes declared here
 * go through the same macros as library units, so the tests cover both library classes and added
 * ones. Class objects come from ClassOf and are compared by address, so the checks depend on a
 * class having one class object that stays put. The tests read names and ancestry, build instances
 * through Create, cast through CheckedCast and compare published property lists, with a local form
 * as owner to free what they make.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vcl/class_ref.h"
#include "vcl/combo_box.h"
#include "vcl/component.h"
#include "vcl/form.h"
#include "vcl/image.h"
#include "vcl/label.h"
#include "vcl/panel.h"

namespace {

using vcl::ClassOf;
using vcl::TClass;
using vcl::TComponent;

// A form class of the tests' own, declared the way units declare theirs.
class TDialog : public vcl::TForm {  // NOLINT(readability-identifier-naming): component class
    VCL_DECLARE_CLASS(TDialog, vcl::TForm)
  public:
    using TForm::TForm;
};

// Adds one property of its own and republishes one of its parent's.
// NOLINTNEXTLINE(readability-identifier-naming): component class
class TCaptionPanel : public vcl::TPanel {
    VCL_DECLARE_CLASS(TCaptionPanel, vcl::TPanel)
  public:
    using TPanel::TPanel;
};

// The names after the unit are the properties a class adds to its parent's list. TDialog gives
// none, so its list must equal TForm's.
VCL_DEFINE_CLASS(TDialog, "Dialogs")
VCL_DEFINE_CLASS(TCaptionPanel, "Dialogs", "Alignment", "Caption")

TEST(ClassObject, NamesUnitsAndParents) {
    // The parent is held as a pointer because the root, TComponent, has none and its row needs
    // nullptr.
    const struct {
        const TClass& cls;
        const char* name;
        const char* unit;
        const TClass* parent;
    } rows[] = {
        {ClassOf<TComponent>(), "TComponent", "Components", nullptr},
        {ClassOf<vcl::TControl>(), "TControl", "Controls", &ClassOf<TComponent>()},
        {ClassOf<vcl::TWinControl>(), "TWinControl", "Controls", &ClassOf<vcl::TControl>()},
        {ClassOf<vcl::TPanel>(), "TPanel", "ExtControls", &ClassOf<vcl::TWinControl>()},
        {ClassOf<vcl::TImage>(), "TImage", "ExtControls", &ClassOf<vcl::TControl>()},
        {ClassOf<vcl::TLabel>(), "TLabel", "StdControls", &ClassOf<vcl::TControl>()},
        {ClassOf<vcl::TComboBox>(), "TComboBox", "StdControls", &ClassOf<vcl::TWinControl>()},
        {ClassOf<vcl::TForm>(), "TForm", "Forms", &ClassOf<vcl::TWinControl>()},
        {ClassOf<TDialog>(), "TDialog", "Dialogs", &ClassOf<vcl::TForm>()},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.cls.ClassName(), row.name);
        EXPECT_EQ(row.cls.UnitName(), row.unit) << row.name;
        EXPECT_EQ(row.cls.ClassParent(), row.parent) << row.name;
        // InheritsFrom counts the class itself, so a class inherits from itself here as well as
        // from TComponent.
        EXPECT_TRUE(row.cls.InheritsFrom(row.cls)) << row.name;
        EXPECT_TRUE(row.cls.InheritsFrom(ClassOf<TComponent>())) << row.name;
    }
    // Two classes that share a parent do not inherit from each other, and a parent does not
    // inherit from its child.
    EXPECT_FALSE(ClassOf<vcl::TPanel>().InheritsFrom(ClassOf<vcl::TForm>()));
    EXPECT_FALSE(ClassOf<vcl::TControl>().InheritsFrom(ClassOf<vcl::TWinControl>()));
}

TEST(ClassObject, CreatesItsOwnClassWithAnOwnerFromTheClassObjectAlone) {
    vcl::TForm form(nullptr);
    const TClass* classes[] = {&ClassOf<vcl::TPanel>(), &ClassOf<vcl::TComboBox>(),
                               &ClassOf<TDialog>(), &ClassOf<TComponent>()};
    // The form owns what the loop makes and frees it at the end of the test, so nothing is deleted
    // here.
    for (const TClass* cls : classes) {
        TComponent* made = cls->Create(&form);
        EXPECT_EQ(&made->ClassType(), cls);
        EXPECT_EQ(made->ClassName(), cls->ClassName());
        EXPECT_EQ(made->Owner(), &form);
        // A new component goes to the end of its owner's list, so the last index must hold the one
        // just made.
        EXPECT_EQ(form.Components(form.ComponentCount() - 1), made);
    }
    // Without an owner the caller frees it.
    std::unique_ptr<TComponent> lone(ClassOf<vcl::TLabel>().Create(nullptr));
    EXPECT_EQ(lone->Owner(), nullptr);
    EXPECT_EQ(lone->ClassName(), "TLabel");
    EXPECT_EQ(dynamic_cast<vcl::TLabel*>(lone.get())->Width(), 0);
}

TEST(ClassObject, CheckedCastToAForm) {
    // The four components below belong to this local owner, which frees them even when an
    // assertion ends the test early.
    vcl::TForm owner(nullptr);
    TComponent* form = new vcl::TForm(&owner);
    TComponent* dialog = new TDialog(&owner);
    TComponent* panel = new vcl::TPanel(&owner);
    TComponent* plain = new TComponent(&owner);
    // The static_cast gives the null pointer a component type. Null passes through the checked
    // cast as null and does not throw.
    EXPECT_EQ(vcl::CheckedCast<vcl::TForm>(static_cast<TComponent*>(nullptr)), nullptr);
    EXPECT_EQ(vcl::CheckedCast<vcl::TForm>(form), form);
    EXPECT_EQ(vcl::CheckedCast<vcl::TForm>(dialog), dialog);
    EXPECT_EQ(vcl::CheckedCast<vcl::TWinControl>(panel), panel);

    // A refusal must name both the actual class of the component and the class asked for.
    const struct {
        TComponent* component;
        const char* name;
    } refused[] = {{panel, "TPanel"}, {plain, "TComponent"}};
    for (const auto& row : refused) {
        try {
            vcl::CheckedCast<vcl::TForm>(row.component);
            // Reached only if the cast did not throw. FAIL returns from the test, so the later
            // rows are then not tried.
            FAIL() << row.name << " accepted as a form";
        } catch (const vcl::EInvalidCast& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(row.name), std::string::npos) << message;
            EXPECT_NE(message.find("TForm"), std::string::npos) << message;
        }
    }
    EXPECT_THROW(vcl::CheckedCast<TDialog>(form), vcl::EInvalidCast);  // a parent is no child
    EXPECT_TRUE(vcl::Is<vcl::TForm>(dialog));
    EXPECT_FALSE(vcl::Is<vcl::TForm>(panel));
    EXPECT_FALSE(vcl::Is<vcl::TForm>(nullptr));
}

TEST(ClassObject, PublishedPropertiesAreTheParentsThenTheClassesOwn) {
    const auto& panel = ClassOf<vcl::TPanel>().PublishedProperties();
    // A class that publishes nothing of its own publishes exactly its parent's.
    EXPECT_EQ(ClassOf<TDialog>().PublishedProperties(),
              ClassOf<vcl::TForm>().PublishedProperties());
    EXPECT_EQ(ClassOf<vcl::TWinControl>().PublishedProperties(),
              ClassOf<vcl::TControl>().PublishedProperties());

    // A copy, since panel refers to the class object's own list. The republished "Caption" must
    // keep its inherited place and must not appear twice, so just "Alignment" is added at the end.
    std::vector<std::string> expected = panel;
    expected.push_back("Alignment");  // "Caption" is the panel's already
    EXPECT_EQ(ClassOf<TCaptionPanel>().PublishedProperties(), expected);
    EXPECT_EQ((std::vector<std::string>(panel.begin(), panel.begin() + 2)),
              (std::vector<std::string>{"Name", "Tag"}));
}

}  // namespace
