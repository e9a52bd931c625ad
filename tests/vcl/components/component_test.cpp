/*
 * Tests ownership between components: an owner lists what it owns, keeps the names in that list
 * unique and frees the entries when it is destroyed. Several tests make the teardown hard on
 * purpose, with destructors that free siblings, call back into the owner or create new components,
 * and with constructors that throw halfway. Results are checked in two ways: a log or hook shows
 * which components died and in what order, and the live component count must return to its earlier
 * value.
 */
#include "vcl/component.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "destruction_log.h"
#include "vcl/label.h"
#include "vcl/panel.h"

namespace {

using vcl::TComponent;

// Hands back the same pointer so that a component can be created, named and stored or deleted in
// one expression.
TComponent* Named(TComponent* component, const std::string& name) {
    component->SetName(name);
    return component;
}

std::vector<std::string> OwnedNames(const TComponent& owner) {
    std::vector<std::string> names;
    for (int i = 0; i < owner.ComponentCount(); ++i) names.push_back(owner.Components(i)->Name());
    return names;
}

// Frees a sibling from its destructor, as a component that holds another one's handle may.
class SiblingFreer : public TComponent {
  public:
    using TComponent::TComponent;
    // Runs before the TComponent destructor, so the sibling is gone before this component's own
    // base part is torn down. Deleting a null sibling does nothing.
    ~SiblingFreer() override { delete sibling; }
    TComponent* sibling = nullptr;
};

// Does in its destructor what a careless component might: ask its former owner to tear down
// again, and create a new component with that owner.
class Reentrant : public TComponent {
  public:
    // Keeps its own pointer to the owner, so the destructor does not depend on what Owner()
    // returns during teardown.
    Reentrant(TComponent* owner) : TComponent(owner), formerOwner(owner) {}
    ~Reentrant() override {
        formerOwner->DestroyComponents();
        new TComponent(formerOwner);
    }
    TComponent* formerOwner;
};

// Fails after creating `failAt` owned children (some of them parented), or never for -1.
class FailingPanel : public vcl::TPanel {
  public:
    // The TPanel part is complete when the body throws, so its destructor runs and must free the
    // children made so far. The destructor of FailingPanel itself does not run.
    FailingPanel(TComponent* owner, int failAt) : TPanel(owner) {
        for (int i = 0; i < 3; ++i) {
            if (i == failAt) throw std::domain_error("step " + std::to_string(i));
            auto* child = new vcl::TLabel(this);
            child->SetName("child" + std::to_string(i));
            // Children 0 and 2 are both owned and parented, child 1 is only owned, so cleanup
            // meets both kinds. With failAt 2 there is one of each.
            if (i % 2 == 0) child->SetParent(this);
        }
        if (failAt == 3) throw std::domain_error("step 3");
    }
};

TEST(Component, OwnerListsWhatItOwnsInCreationOrder) {
    TComponent owner(nullptr);
    auto* a = Named(new TComponent(&owner), "a");
    auto* b = Named(new TComponent(&owner), "b");
    auto* c = Named(new TComponent(&owner), "c");
    EXPECT_EQ(OwnedNames(owner), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(a->Owner(), &owner);
    EXPECT_EQ(c->ComponentIndex(), 2);
    // The lookup ignores case: "B" finds the component named "b".
    EXPECT_EQ(owner.FindComponent("B"), b);
    EXPECT_EQ(owner.FindComponent("nobody"), nullptr);
    EXPECT_THROW(owner.Components(3), vcl::EComponentError);
    EXPECT_THROW(owner.Components(-1), vcl::EComponentError);

    delete b;  // destroyed directly: leaves the list, the others keep their order
    EXPECT_EQ(OwnedNames(owner), (std::vector<std::string>{"a", "c"}));
    vcl::Free(nullptr);  // nothing to do
}

TEST(Component, OwnerFreesEachOwnedComponentOnceInCreationOrder) {
    DestructionLog log;
    const std::size_t before = vcl::LiveComponentCount();
    auto* owner = Named(new TComponent(nullptr), "owner");
    auto* middle = Named(new TComponent(owner), "middle");
    Named(new TComponent(middle), "grandchild");
    Named(new TComponent(owner), "last");
    EXPECT_EQ(vcl::LiveComponentCount(), before + 4);
    vcl::Free(owner);
    // A component is logged after the components it owns, so "grandchild" precedes "middle" and
    // the owner comes last.
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"grandchild", "middle", "last", "owner"}));
    EXPECT_EQ(vcl::LiveComponentCount(), before);
}

TEST(Component, ChildThatFreesItsSiblingDuringTeardown) {
    // The freer sits between others so that a teardown loop whose indices shift when the
    // sibling leaves would skip or repeat one of them.
    DestructionLog log;
    auto* owner = new TComponent(nullptr);
    auto* first = Named(new TComponent(owner), "first");
    auto* freer = new SiblingFreer(owner);
    freer->SetName("freer");
    auto* sibling = Named(new TComponent(owner), "sibling");
    auto* last = Named(new TComponent(owner), "last");
    freer->sibling = sibling;
    delete owner;
    // The components are already freed here. Their pointers serve only as keys into the log and
    // must not be dereferenced.
    for (const void* c : {static_cast<void*>(first), static_cast<void*>(freer),
                          static_cast<void*>(sibling), static_cast<void*>(last)}) {
        EXPECT_EQ(log.Count(c), 1);
    }
    // The sibling is logged before the freer that deletes it, because the freer's destructor body
    // runs ahead of its base destructor. The empty string is the owner, which was never named.
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"first", "sibling", "freer", "last", ""}));
}

TEST(Component, TeardownIgnoresReentryAndFreesLateArrivals) {
    const std::size_t before = vcl::LiveComponentCount();
    auto* owner = new TComponent(nullptr);
    // Created first, so the plain component after it is still owned when the destructor asks for a
    // second teardown.
    new Reentrant(owner);
    new TComponent(owner);
    delete owner;  // LSan reports the late arrival if it is not freed
    EXPECT_EQ(vcl::LiveComponentCount(), before);
}

TEST(Component, NamesAreIdentifiersUniqueWithinTheOwner) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("Label1");
    // The rows are applied to b in turn while a holds "Label1". An empty name is allowed, "label1"
    // clashes because case is ignored, and the others fail for a leading digit, a space, a hyphen
    // or a letter outside ASCII.
    const struct {
        const char* name;
        bool accepted;
    } rows[] = {{"", true},     {"_x9", true},  {"Label2", true}, {"label1", false},
                {"1st", false}, {"a b", false}, {"a-b", false},   {"Ä", false}};
    for (const auto& row : rows) {
        if (row.accepted) {
            EXPECT_NO_THROW(b->SetName(row.name)) << row.name;
        } else {
            EXPECT_THROW(b->SetName(row.name), vcl::EComponentError) << row.name;
        }
    }
    a->SetName("label1");  // its own name in another case is no clash
    try {
        b->SetName("LABEL1");
        FAIL() << "duplicate accepted";
    } catch (const vcl::EComponentError& e) {
        EXPECT_NE(std::string(e.what()).find("'LABEL1' already exists"), std::string::npos)
            << e.what();
    }
}

TEST(Component, OwnershipMovesByHand) {
    TComponent first(nullptr);
    TComponent second(nullptr);
    auto* child = Named(new TComponent(&first), "child");
    // Inserting into a new owner also takes the child out of the old one, with no RemoveComponent
    // call needed.
    second.InsertComponent(*child);
    EXPECT_EQ(first.ComponentCount(), 0);
    ASSERT_EQ(second.ComponentCount(), 1);
    EXPECT_EQ(child->Owner(), &second);

    EXPECT_THROW(first.RemoveComponent(*child), vcl::EComponentError);   // not first's
    // The child is owned by second, so owning second in turn would leave each one waiting for the
    // other to free it.
    EXPECT_THROW(child->InsertComponent(second), vcl::EComponentError);  // a cycle
    Named(new TComponent(&first), "child");
    // A refused move must leave the child with its present owner, as the next check confirms.
    EXPECT_THROW(first.InsertComponent(*child), vcl::EComponentError);  // name taken there
    EXPECT_EQ(child->Owner(), &second);

    // After removal no owner will free the child, so the test deletes it itself.
    second.RemoveComponent(*child);
    EXPECT_EQ(child->Owner(), nullptr);
    EXPECT_EQ(second.ComponentCount(), 0);
    delete child;
}

TEST(Component, FailingConstructorLeavesNothingBehind) {
    // failAt: children made before the failure (parented or not) must all go.
    for (int failAt = 0; failAt <= 3; ++failAt) {
        SCOPED_TRACE(failAt);
        DestructionLog log;
        TComponent owner(nullptr);
        Named(new TComponent(&owner), "sibling");
        // Counted after the owner and the sibling exist, so a clean failure brings the count back
        // to exactly this value.
        const std::size_t before = vcl::LiveComponentCount();
        try {
            new FailingPanel(&owner, failAt);
            FAIL() << "no failure";
        } catch (const std::domain_error& e) {  // unchanged: type and message
            EXPECT_EQ(std::string(e.what()), "step " + std::to_string(failAt));
        }
        EXPECT_EQ(OwnedNames(owner), (std::vector<std::string>{"sibling"}));
        EXPECT_EQ(vcl::LiveComponentCount(), before);
        // The log holds the children made plus the panel, whose base part was destroyed too. For
        // failAt 2 that is two labels and one panel, three entries.
        EXPECT_EQ(log.Size(), static_cast<std::size_t>(failAt) + 1);
    }
}

TEST(Component, DestructionHooksNest) {
    std::vector<std::string> outer;
    std::vector<std::string> inner;
    // The name can still be read when the hook is called. The vectors are declared before the
    // hooks that refer to them, so they outlive them.
    vcl::TDestructionHook outerHook([&](const TComponent& c) { outer.push_back(c.Name()); });
    delete Named(new TComponent(nullptr), "one");
    {
        // While it lives, the inner hook replaces the outer one rather than adding to it, so "two"
        // is missing from outer. Its end of scope puts the outer hook back in force for "three".
        vcl::TDestructionHook innerHook([&](const TComponent& c) { inner.push_back(c.Name()); });
        delete Named(new TComponent(nullptr), "two");
    }
    delete Named(new TComponent(nullptr), "three");
    EXPECT_EQ(outer, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(inner, (std::vector<std::string>{"two"}));
}

}  // namespace
