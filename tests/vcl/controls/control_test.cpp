/*
 * Tests visual controls and the parent relation that places one inside another. A control has an
 * owner and, separately, a parent, and destruction through either must free it once and remove it
 * from both lists. Most tests build controls owned by a local form, link them with SetParent and
 * then read back child lists, bounds or destruction counts. The rest cover size limits, the layout
 * hook and the behaviour particular to labels, combo boxes and images.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "destruction_log.h"
#include "vcl/bitmap.h"
#include "vcl/combo_box.h"
#include "vcl/form.h"
#include "vcl/image.h"
#include "vcl/label.h"
#include "vcl/panel.h"

namespace {

using vcl::TControl;
using vcl::TWinControl;

// Returns a snapshot of the child list, so a whole order can be compared in one expectation.
std::vector<const TControl*> Children(const TWinControl& parent) {
    std::vector<const TControl*> children;
    for (int i = 0; i < parent.ControlCount(); ++i) children.push_back(parent.Controls(i));
    return children;
}

// Counts its layout calls and lines its children up from left to right.
class RowPanel : public vcl::TPanel {
  public:
    using TPanel::TPanel;
    int arranged = 0;

  protected:
    // Gives children a width of 10 and the panel's own height, so two children stand at 0 and 10.
    // The counter goes up even when there are no children.
    void ArrangeChildren() override {
        ++arranged;
        int left = 0;
        for (int i = 0; i < ControlCount(); ++i) {
            Controls(i)->SetBounds(left, 0, 10, Height());
            left += 10;
        }
    }
};

TEST(Control, DefaultsOfEachControl) {
    vcl::TForm form(nullptr);
    // The factories delay construction until the loop calls them. The form owns the results and
    // frees them.
    struct Row {
        const char* what;
        std::function<TControl*()> make;
        int width;
        int height;
        vcl::TColor color;
    } rows[] = {
        {"panel", [&] { return new vcl::TPanel(&form); }, 185, 41, vcl::clBtnFace},
        {"image", [&] { return new vcl::TImage(&form); }, 105, 105, vcl::clBtnFace},
        {"label", [&] { return new vcl::TLabel(&form); }, 0, vcl::TLabel::kLineHeight,
         vcl::clBtnFace},
        {"combo box", [&] { return new vcl::TComboBox(&form); }, 145, 21, vcl::clWindow},
        {"form", [&] { return new vcl::TForm(&form); }, 640, 480, vcl::clBtnFace},
    };
    for (const auto& row : rows) {
        const TControl* c = row.make();
        EXPECT_EQ(c->Width(), row.width) << row.what;
        EXPECT_EQ(c->Height(), row.height) << row.what;
        EXPECT_EQ(c->Color(), row.color) << row.what;
        // An owner passed to the constructor does not become the parent, which stays null until
        // SetParent.
        EXPECT_EQ(c->Parent(), nullptr) << row.what;
        EXPECT_TRUE(c->Visible()) << row.what;
        EXPECT_EQ(c->Left(), 0) << row.what;
    }
}

TEST(Control, ParentListsChildrenInTheOrderTheyArrived) {
    vcl::TForm form(nullptr);
    auto* left = new vcl::TPanel(&form);
    auto* right = new vcl::TPanel(&form);
    auto* a = new vcl::TLabel(&form);
    auto* b = new vcl::TLabel(&form);
    b->SetParent(left);
    a->SetParent(left);
    // The order is that of the SetParent calls, not of creation: b was placed first although a was
    // created first.
    EXPECT_EQ(Children(*left), (std::vector<const TControl*>{b, a}));

    a->SetParent(right);  // moves: out of the old list, at the end of the new one
    b->SetParent(right);
    EXPECT_EQ(left->ControlCount(), 0);
    EXPECT_EQ(Children(*right), (std::vector<const TControl*>{a, b}));
    EXPECT_EQ(a->Parent(), right);

    b->SetParent(right);  // already there: nothing changes
    EXPECT_EQ(Children(*right), (std::vector<const TControl*>{a, b}));
    // Clearing the parent takes the label off the panel but leaves it owned by the form.
    a->SetParent(nullptr);
    EXPECT_EQ(Children(*right), (std::vector<const TControl*>{b}));
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_THROW(right->Controls(1), vcl::EComponentError);

    delete b;  // destroyed directly: leaves its parent and its owner
    EXPECT_EQ(right->ControlCount(), 0);
    // The form owned two panels and two labels. With b deleted three remain, a among them although
    // it has no parent.
    EXPECT_EQ(form.ComponentCount(), 3);
}

TEST(Control, PlacingAControlInsideItselfIsRefused) {
    vcl::TForm form(nullptr);
    auto* outer = new vcl::TPanel(&form);
    auto* inner = new vcl::TPanel(&form);
    inner->SetParent(outer);
    EXPECT_THROW(outer->SetParent(outer), vcl::EInvalidOperation);
    // The panel already contains inner, so this would close a loop of parents. The checks below
    // show that a refusal changes neither the parent nor the child list.
    EXPECT_THROW(outer->SetParent(inner), vcl::EInvalidOperation);
    EXPECT_EQ(outer->Parent(), nullptr);
    EXPECT_EQ(Children(*outer), (std::vector<const TControl*>{inner}));
    EXPECT_TRUE(outer->ContainsControl(inner));
    EXPECT_FALSE(inner->ContainsControl(outer));
    // A control does not contain itself, unlike InheritsFrom on a class object, which accepts the
    // class itself.
    EXPECT_FALSE(outer->ContainsControl(outer));
}

TEST(Control, DestroyedParentTakesItsChildControlsWithIt) {
    DestructionLog log;
    vcl::TForm form(nullptr);
    auto* panel = new vcl::TPanel(&form);
    auto* owned = new vcl::TLabel(&form);  // owned by the form, shown in the panel
    auto* unowned = new vcl::TLabel(nullptr);
    owned->SetParent(panel);
    unowned->SetParent(panel);
    delete panel;
    // Being owned by the form does not keep the label alive when its parent goes. It also leaves
    // the form's list, so the form will not free it again.
    EXPECT_EQ(log.Count(owned), 1);
    EXPECT_EQ(log.Count(unowned), 1);  // LSan would see it otherwise
    EXPECT_EQ(form.ComponentCount(), 0);
}

// A window control shown inside something that owns it, directly or further down: freeing its
// child controls reaches its own owner, whose teardown must not find it a second time.
TEST(Control, WindowControlInsideItsOwnOwnerIsFreedOnce) {
    struct Row {
        const char* what;
        bool throughGrandchild;  // the owner sits one level further down the child controls
    } rows[] = {{"owner is a child control", false}, {"owner is a grandchild control", true}};
    for (const Row& row : rows) {
        DestructionLog log;
        // Owner and parent run in opposite directions here: owner owns panel, and panel holds
        // owner among its child controls. Deleting panel frees owner, whose own teardown would
        // then come back to panel. The owner is made without an owner of its own, so nothing else
        // frees it.
        auto* owner = new vcl::TPanel(nullptr);
        auto* panel = new vcl::TPanel(owner);
        if (row.throughGrandchild) {
            auto* middle = new vcl::TPanel(nullptr);
            middle->SetParent(panel);
            owner->SetParent(middle);
        } else {
            owner->SetParent(panel);
        }
        delete panel;
        EXPECT_EQ(log.Count(panel), 1) << row.what;
        EXPECT_EQ(log.Count(owner), 1) << row.what;
        // Three destructions with the middle panel, two without it. A higher total would mean that
        // something was freed twice.
        EXPECT_EQ(log.Size(), row.throughGrandchild ? 3u : 2u) << row.what;
    }
}

TEST(Control, SizesBelowZeroAreZeroAndBoundsStayInRange) {
    vcl::TPanel panel(nullptr);
    // Negative positions are kept as they are, while negative sizes become zero.
    panel.SetBounds(-5, 7, -1, -30);
    EXPECT_EQ(panel.Left(), -5);
    EXPECT_EQ(panel.Top(), 7);
    EXPECT_EQ(panel.Width(), 0);
    EXPECT_EQ(panel.Height(), 0);
    // The right edge would be 2147483600 + 1000 = 2147484600, beyond the largest 32-bit int. It
    // stops at 2147483647 and the width stays 1000.
    panel.SetBounds(2147483600, 0, 1000, 10);
    EXPECT_EQ(panel.BoundsRect().Right, 2147483647);
    EXPECT_EQ(panel.Width(), 1000);
}

TEST(Control, LayoutHookRunsWhenAChildArrivesAndOnResize) {
    vcl::TForm form(nullptr);
    auto* row = new RowPanel(&form);
    // Later counts are relative to this one, so the test does not depend on how often construction
    // runs the hook.
    const int afterConstruction = row->arranged;
    auto* a = new vcl::TLabel(&form);
    auto* b = new vcl::TLabel(&form);
    a->SetParent(row);
    b->SetParent(row);
    EXPECT_EQ(row->arranged, afterConstruction + 2);
    // The hook runs once the new child is in the list, so b already has its place to the right of
    // a.
    EXPECT_EQ(b->Left(), 10);
    row->SetLeft(50);  // a move is no resize
    EXPECT_EQ(row->arranged, afterConstruction + 2);
    row->SetHeight(99);
    EXPECT_EQ(row->arranged, afterConstruction + 3);
    // The new height reaches the child because the hook reads the panel's height after it has
    // changed.
    EXPECT_EQ(a->Height(), 99);
}

TEST(Control, LabelSizesItselfToItsCaption) {
    vcl::TLabel label(nullptr);
    // Width counts code points, not bytes or visible glyphs. The two Japanese characters take six
    // bytes in UTF-8 and count as 2, and "e" with a combining accent is drawn as one letter but
    // also counts as 2.
    const struct {
        const char* caption;
        int chars;
    } rows[] = {{"", 0}, {"Red", 3}, {"輝度", 2}, {"e\xCC\x81", 2}};
    for (const auto& row : rows) {
        label.SetCaption(row.caption);
        EXPECT_EQ(label.Width(), row.chars * vcl::TLabel::kCharWidth) << row.caption;
        EXPECT_EQ(label.Height(), vcl::TLabel::kLineHeight);
    }
    // With automatic sizing off, a new caption must leave the width set by hand alone.
    label.SetAutoSize(false);
    label.SetWidth(80);
    label.SetCaption("longer than before");
    EXPECT_EQ(label.Width(), 80);
}

TEST(Control, ComboBoxTakesItemsWithOrWithoutAParentAndSelectsNoneAtFirst) {
    vcl::TForm form(nullptr);
    auto* box = new vcl::TComboBox(&form);
    EXPECT_EQ(box->ItemIndex(), -1);
    box->Items().Add("one");  // no parent yet
    box->SetParent(&form);
    box->Items().Add("two");
    box->Items().Insert(0, "zero");
    EXPECT_EQ(box->Items().Count(), 3);
    EXPECT_EQ(box->Items()[0], "zero");
    EXPECT_EQ(box->Items().IndexOf("two"), 2);
    // Adding and inserting items does not select one.
    EXPECT_EQ(box->ItemIndex(), -1);

    box->SetItemIndex(2);
    EXPECT_EQ(box->ItemIndex(), 2);
    box->Items().Delete(2);  // the selected item is gone: none selected
    EXPECT_EQ(box->ItemIndex(), -1);
    // Two items are left, so 2 is the first index past the end. -1 stands for no selection, which
    // makes -2 the first bad value below.
    for (const int bad : {3, 2, -2}) EXPECT_THROW(box->SetItemIndex(bad), vcl::EInvalidOperation);
    EXPECT_THROW(box->Items().Strings(2), vcl::EInvalidOperation);
    EXPECT_THROW(box->Items().Insert(3, "x"), vcl::EInvalidOperation);
}

TEST(Control, ImageHoldsItsOwnPicture) {
    vcl::TImage image(nullptr);
    EXPECT_FALSE(image.HasPicture());
    // The reference stays valid across later calls, so a size set through it shows up in the
    // image's own picture.
    vcl::TBitmap& picture = image.Picture();
    EXPECT_TRUE(picture.Empty());
    picture.SetSize(3, 2);
    EXPECT_EQ(&image.Picture(), &picture);
    EXPECT_EQ(image.Picture().Width(), 3);
}

}  // namespace
