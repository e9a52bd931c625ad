#include "hgm/histogram_control.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "destruction_log.h"
#include "hgm/type_info.h"
#include "vcl/component.h"

// Allocation failure on demand: while armed, the n-th allocation of this thread raises
// bad_alloc, so that a constructor can be made to fail at each of its allocations in turn.
namespace {
thread_local long allocationsUntilFailure = -1;  // -1: never fail
}  // namespace

// The replacements pair malloc with free; g++ cannot tell that the delete it sees is this one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (allocationsUntilFailure == 0) {
        allocationsUntilFailure = -1;
        throw std::bad_alloc();
    }
    if (allocationsUntilFailure > 0) --allocationsUntilFailure;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// clang 14 declares the sized form only under -fsized-deallocation.
void operator delete(void* p, std::size_t) noexcept;
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using hgm::THistoGramControl;
using vcl::TComponent;

// The channel names as UTF-8 bytes: luminance, red, green, blue.
const std::vector<std::string> kChannels = {"\xE8\xBC\x9D\xE5\xBA\xA6", "\xE8\xB5\xA4\xE8\x89\xB2",
                                            "\xE7\xB7\x91\xE8\x89\xB2", "\xE9\x9D\x92\xE8\x89\xB2"};

// A plain if on this constant still compiles both branches, so calls to ComboBox() and OwnerForm()
// stay behind #if instead.
constexpr bool kFull = HGM_FULL_EDITION != 0;

// An owner that logs what enters and leaves its list.
template <class Base>
class Logging : public Base {
  public:
    using Base::Base;
    std::vector<std::string> events;

  protected:
    // ClassName() gives the class the component has at that moment. While a control is being built
    // or torn down, only its base part exists, hence entries such as "+TComponent". The override
    // is noexcept, so a failed allocation in push_back would end the process; the out-of-memory
    // test runs with a plain TForm.
    void Notification(TComponent* component, vcl::TOperation operation) noexcept override {
        events.push_back((operation == vcl::opInsert ? "+" : "-") + component->ClassName());
        Base::Notification(component, operation);
    }
};

// Copies the owner's list in its own order, so that a comparison checks identity, order and
// absence of extras at once.
std::vector<const TComponent*> Owned(const TComponent& owner) {
    std::vector<const TComponent*> list;
    for (int i = 0; i < owner.ComponentCount(); ++i) list.push_back(owner.Components(i));
    return list;
}

// Names the control "panel" and its owned children "image", "label", "combo".
void NameAll(THistoGramControl& control) {
    const char* names[] = {"image", "label", "combo"};
    // Names go by position in the owned list, which relies on the children being made as image,
    // label, combo box. The array has three names, so the control may own at most three
    // components.
    for (int i = 0; i < control.ComponentCount(); ++i) control.Components(i)->SetName(names[i]);
    control.SetName("panel");
}

TEST(HistoGramControl, WithAFormAsOwner) {
    vcl::TForm form(nullptr);
    // Owned by the form from here on and freed with it at the end of the test.
    auto* control = new THistoGramControl(&form);
    EXPECT_EQ(Owned(form), (std::vector<const TComponent*>{control}));
    EXPECT_EQ(control->Width(), 300);
    EXPECT_EQ(control->Height(), 300);
    EXPECT_EQ(control->Color(), vcl::TColor{0xFFFFFF});
    EXPECT_EQ(control->Parent(), nullptr);  // the constructor places only its children
    EXPECT_EQ(control->Caption(), "");

    const vcl::TImage* image = control->Image();
    const vcl::TLabel* label = control->Label();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(image->Owner(), control);
    EXPECT_EQ(label->Owner(), control);
    EXPECT_EQ(label->Caption(), "");
#if HGM_FULL_EDITION
    const vcl::TComboBox* box = control->ComboBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(control->OwnerForm(), &form);
    EXPECT_EQ(Owned(*control), (std::vector<const TComponent*>{image, label, box}));
    ASSERT_EQ(control->ControlCount(), 3);
    EXPECT_EQ(control->Controls(0), image);
    EXPECT_EQ(control->Controls(1), label);
    EXPECT_EQ(control->Controls(2), box);
    for (const vcl::TControl* child :
         {static_cast<const vcl::TControl*>(image), static_cast<const vcl::TControl*>(label),
          static_cast<const vcl::TControl*>(box)}) {
        EXPECT_EQ(child->Parent(), control) << child->ClassName();
    }
    EXPECT_EQ(box->Owner(), control);
    EXPECT_EQ(std::vector<std::string>(box->Items().begin(), box->Items().end()), kChannels);
    // An index of -1 means that no entry is selected: the names are filled in, but no channel is
    // chosen yet.
    EXPECT_EQ(box->ItemIndex(), -1);
#else
    // In this edition the children are owned, and so freed with the control, but have no parent
    // and do not count among its controls.
    EXPECT_EQ(Owned(*control), (std::vector<const TComponent*>{image, label}));
    EXPECT_EQ(control->ControlCount(), 0);
    EXPECT_EQ(image->Parent(), nullptr);
    EXPECT_EQ(label->Parent(), nullptr);
#endif
}

TEST(HistoGramControl, OwnersOfEachKind) {
    // Which owners each edition accepts: the full edition keeps its owner as a form.
    struct Row {
        const char* what;
        vcl::TClass const* ownerClass;  // null: no owner
        bool fullAccepts;
    };
    const Row rows[] = {
        {"no owner", nullptr, true},
        {"a form", &vcl::ClassOf<vcl::TForm>(), true},
        {"a panel", &vcl::ClassOf<vcl::TPanel>(), false},
        {"a plain component", &vcl::ClassOf<TComponent>(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DestructionLog log;
        TComponent* owner = row.ownerClass != nullptr ? row.ownerClass->Create(nullptr) : nullptr;
        // A component already in the list lets the check after a rejection prove that the list is
        // unchanged, not merely empty.
        TComponent* kept = owner != nullptr ? new TComponent(owner) : nullptr;
        // Taken after the owner and its component exist, so a rejected control must bring the
        // count back to exactly this value.
        const std::size_t before = vcl::LiveComponentCount();
        const bool accepted = !kFull || row.fullAccepts;
        if (accepted) {
            auto* control = new THistoGramControl(owner);
            EXPECT_EQ(control->Owner(), owner);
#if HGM_FULL_EDITION
            EXPECT_EQ(control->OwnerForm(), owner);
#endif
            // Without an owner nobody else frees the control; in the other rows deleting the owner
            // does it.
            if (owner == nullptr) delete control;
        } else {
            try {
                new THistoGramControl(owner);
                FAIL() << "accepted";
            } catch (const vcl::EInvalidCast& e) {
                const std::string message = e.what();
                // The message has to name both sides of the failed cast: the class that was passed
                // and the class that was wanted.
                EXPECT_NE(message.find(owner->ClassName()), std::string::npos) << message;
                EXPECT_NE(message.find("TForm"), std::string::npos) << message;
            }
            // The owner's list is as it was and nothing of the control is left.
            if (owner != nullptr) {
                EXPECT_EQ(Owned(*owner), (std::vector<const TComponent*>{kept}));
            }
            EXPECT_EQ(vcl::LiveComponentCount(), before);
            EXPECT_EQ(log.Size(), 1u);  // the panel part, no child made yet
        }
        // Frees the component kept in it and an accepted control as well. In the row without an
        // owner this deletes null, which does nothing.
        delete owner;
    }
}

TEST(HistoGramControl, NonFormOwnerHearsTheControlComeAndInTheFullEditionGo) {
    Logging<vcl::TPanel> owner(nullptr);
    if (kFull) {
        EXPECT_THROW(new THistoGramControl(&owner), vcl::EInvalidCast);
        // It entered as its panel part was built (from the base up) and left when that failed.
        EXPECT_EQ(owner.events, (std::vector<std::string>{"+TComponent", "-TComponent"}));
        EXPECT_EQ(owner.ComponentCount(), 0);
    } else {
        new THistoGramControl(&owner);
        EXPECT_EQ(owner.events, (std::vector<std::string>{"+TComponent"}));
        EXPECT_EQ(owner.ComponentCount(), 1);
    }
}

TEST(HistoGramControl, DestroyedDirectlyFreesImageLabelComboBoxThenThePanel) {
    Logging<vcl::TForm> form(nullptr);
    auto* control = new THistoGramControl(&form);
    NameAll(*control);
    form.events.clear();
    DestructionLog log;
    delete control;
    const std::vector<std::string> expected =
        kFull ? std::vector<std::string>{"image", "label", "combo", "panel"}
              : std::vector<std::string>{"image", "label", "panel"};
    EXPECT_EQ(log.Names(), expected);
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.events, (std::vector<std::string>{"-TComponent"}));
}

TEST(HistoGramControl, OwnerDestroyedFreesControlAndChildrenOnce) {
    const std::size_t before = vcl::LiveComponentCount();
    DestructionLog log;
    auto* form = new vcl::TForm(nullptr);
    form->SetName("form");
    auto* control = new THistoGramControl(form);
    // The form is now both owner and parent, two ways by which it could reach the control. The
    // counts below must still be 1 each.
    control->SetParent(form);  // placed on the form as a designer does
    NameAll(*control);
    // Kept as bare addresses, because the objects are gone when the log is asked about them and
    // must not be dereferenced.
    std::vector<const void*> all = {form, control, control->Image(), control->Label()};
#if HGM_FULL_EDITION
    all.push_back(control->ComboBox());
#endif
    delete form;
    for (const void* c : all) EXPECT_EQ(log.Count(c), 1);
    EXPECT_EQ(log.Size(), all.size());
    EXPECT_EQ(vcl::LiveComponentCount(), before);
}

TEST(HistoGramControl, RunningOutOfMemoryAtAnyStepLeavesNothingBehind) {
    // Fail at the first allocation, then the second, ... until the constructor gets through.
    vcl::TForm form(nullptr);
    int failures = 0;
    // If the constructor makes 10 allocations, n from 0 to 9 fails at each in turn and n = 10 gets
    // through and ends the loop. The bound of 1000 only guards against never getting there.
    for (long n = 0; n < 1000; ++n) {
        const std::size_t before = vcl::LiveComponentCount();
        THistoGramControl* control = nullptr;
        allocationsUntilFailure = n;
        try {
            control = new THistoGramControl(&form);
        } catch (const std::bad_alloc&) {
            ++failures;
        }
        // On success the counter may still be armed, so it is reset before the assertions or the
        // deletion can allocate.
        allocationsUntilFailure = -1;
        if (control != nullptr) {
            delete control;
            break;
        }
        ASSERT_EQ(form.ComponentCount(), 0) << "failing at allocation " << n;
        ASSERT_EQ(vcl::LiveComponentCount(), before) << "failing at allocation " << n;
    }
    EXPECT_GE(failures, kFull ? 4 : 3);  // at least the panel and each child could fail
}

TEST(HistoGramControl, MadeThroughItsClassObjectAlone) {
    const vcl::TClass& cls = hgm::THistoGramControlClass();
    EXPECT_EQ(cls.ClassName(), "THistoGramControl");
    EXPECT_EQ(cls.UnitName(), "HGM");
    EXPECT_EQ(cls.ClassParent(), &vcl::ClassOf<vcl::TPanel>());
    EXPECT_EQ(cls.PublishedProperties(), vcl::ClassOf<vcl::TPanel>().PublishedProperties());

    vcl::TForm form(nullptr);
    TComponent* made = cls.Create(&form);
    const auto* control = vcl::CheckedCast<THistoGramControl>(made);
    EXPECT_EQ(control->ClassName(), "THistoGramControl");
    EXPECT_EQ(control->ComponentCount(), kFull ? 3 : 2);
    EXPECT_EQ(control->Width(), 300);
    if (kFull) {
        // The new panel is owned by the form, so it is freed with the form even though the
        // creation that receives it throws.
        EXPECT_THROW(cls.Create(new vcl::TPanel(&form)), vcl::EInvalidCast);
    }
}

#if HGM_FULL_EDITION
TEST(HistoGramControl, ChildrenAreLaidOutInsideThePanel) {
    // The image above a bottom strip; the label left and the combo box right in the strip.
    vcl::TForm form(nullptr);
    auto* control = new THistoGramControl(&form);
    // The same control is resized each time, first smaller and then larger, so the children must
    // follow in both directions.
    for (const int side : {300, 120, 500}) {
        SCOPED_TRACE(side);
        control->SetBounds(0, 0, side, side);
        // Children's bounds are relative to the panel, so its own area starts at 0, 0.
        const vcl::TRect inside = vcl::Rect(0, 0, side, side);
        const vcl::TRect image = control->Image()->BoundsRect();
        const vcl::TRect label = control->Label()->BoundsRect();
        const vcl::TRect box = control->ComboBox()->BoundsRect();
        for (const vcl::TRect& r : {image, label, box}) {
            EXPECT_GE(r.Left, inside.Left);
            EXPECT_GE(r.Top, inside.Top);
            EXPECT_LE(r.Right, inside.Right);
            EXPECT_LE(r.Bottom, inside.Bottom);
        }
        EXPECT_LE(image.Bottom, box.Top);
        EXPECT_LE(image.Bottom, label.Top);
        EXPECT_LE(label.Right, box.Left);
        // Doubling the area avoids a division: at side 300 the image must cover more than 45000 of
        // the 90000 pixels.
        EXPECT_GT(image.Width() * image.Height() * 2, side * side);  // most of the panel
        EXPECT_EQ(box.Height(), vcl::TComboBox::kDefaultHeight);
    }
}
#endif

}  // namespace
