// Ownership: the owner's list, teardown and names.
#include "vcl/component.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "components/component_description.h"
#include "vcl/ascii_text.h"
#include "vcl/destruction_hook.h"

namespace vcl {

namespace {

// Only the number itself matters and no other data is published through it, so relaxed ordering is
// enough.
std::atomic<std::size_t> liveComponents{0};

}  // namespace

// A function-local static is built on the first call, so a derived class can ask for this object
// while loading, whatever order the files are initialised in.
const TClass& TComponent::StaticClass() noexcept {
    static const TClassOf<TComponent> classObject("vcl::TComponent", "Components", nullptr,
                                                  {"Name", "Tag"});
    return classObject;
}

namespace {
// Made while the library loads, as every class object is (see VCL_DEFINE_CLASS).
[[maybe_unused]] const TClass& componentClassAtLoad = TComponent::StaticClass();
}  // namespace

// The owner's Notification runs while only the TComponent part exists, so it must not rely on
// derived members. If Attach throws, no destructor follows, which is why the count is raised after
// it.
TComponent::TComponent(TComponent* owner) {
    if (owner != nullptr) owner->Attach(*this);
    liveComponents.fetch_add(1, std::memory_order_relaxed);
}

// The flag goes up first, so that a teardown reaching this component can see that its destructor
// is already running. It leaves its owner before its own components go, and the hook is told last,
// when nothing is owned any more.
TComponent::~TComponent() {
    beingDestroyed_ = true;
    if (owner_ != nullptr) owner_->Detach(*this);
    DestroyComponents();
    liveComponents.fetch_sub(1, std::memory_order_relaxed);
    TDestructionHook::Report(*this);
}

// The result can be null while this component is tearing down, because Detach then clears slots
// instead of closing the gap.
TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount()) {
        throw EComponentError("component index " + std::to_string(index) +
                              " is out of range: " + DescribeComponent(*this) + " owns " +
                              std::to_string(ComponentCount()) + " component(s)");
    }
    return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const noexcept {
    if (owner_ == nullptr) return -1;
    const std::size_t index = owner_->components_.Find(this);
    return index == TComponentList<TComponent>::npos ? -1 : static_cast<int>(index);
}

// Only directly owned components are searched. An empty name finds nothing, since otherwise it
// would match the first unnamed component. Null entries are slots cleared during teardown.
TComponent* TComponent::FindComponent(std::string_view name) const noexcept {
    if (name.empty()) return nullptr;
    for (std::size_t i = 0; i < components_.Size(); ++i) {
        TComponent* const c = components_[i];
        if (c != nullptr && EqualsIgnoringAsciiCase(c->name_, name)) return c;
    }
    return nullptr;
}

// Unnamed components may share an owner freely. Finding the component itself is no clash, so
// "panel1" can be renamed to "Panel1" although the lookup ignores case.
void TComponent::CheckName(const std::string& name) const {
    if (name.empty()) return;
    if (!IsAsciiIdentifier(name)) {
        throw EComponentError("'" + name + "' is not a valid component name: use a letter or '_' " +
                              "followed by letters, digits or '_'");
    }
    if (owner_ != nullptr) {
        const TComponent* other = owner_->FindComponent(name);
        if (other != nullptr && other != this) {
            throw EComponentError("a component named '" + name + "' already exists in " +
                                  DescribeComponent(*owner_));
        }
    }
}

void TComponent::SetName(const std::string& name) {
    if (name == name_) return;
    // Checked before the assignment, so a refused name leaves the old one in place.
    CheckName(name);
    name_ = name;
}

void TComponent::InsertComponent(TComponent& component) {
    if (component.owner_ == this) return;
    // Ownership must stay free of cycles. If A owns B, then B.InsertComponent(A) walks B, then A,
    // and throws; inserting a component into itself stops at the first step.
    for (const TComponent* c = this; c != nullptr; c = c->owner_) {
        if (c == &component) {
            throw EComponentError(DescribeComponent(component) + " cannot own " +
                                  DescribeComponent(*this) + " and be owned by it");
        }
    }
    // The name was only ever checked against the previous owner, so it is checked here against the
    // new one.
    if (!component.name_.empty() && FindComponent(component.name_) != nullptr) {
        throw EComponentError("a component named '" + component.name_ + "' already exists in " +
                              DescribeComponent(*this));
    }
    components_.Append(&component);  // first, so that nothing has changed if it fails
    // Detach sets owner_ to null, so the new owner has to be stored after it. The old owner sees
    // opRemove before the new one sees opInsert.
    if (component.owner_ != nullptr) component.owner_->Detach(component);
    component.owner_ = this;
    Notification(&component, opInsert);
}

void TComponent::RemoveComponent(TComponent& component) {
    if (component.owner_ != this) {
        throw EComponentError(DescribeComponent(component) + " is not owned by " +
                              DescribeComponent(*this));
    }
    Detach(component);
}

// Meant for the constructor: the component owns nothing and has not been given a name yet, so the
// cycle and name checks of InsertComponent are not needed.
void TComponent::Attach(TComponent& component) {
    components_.Append(&component);
    component.owner_ = this;
    Notification(&component, opInsert);
}

void TComponent::Detach(TComponent& component) noexcept {
    const std::size_t index = components_.Find(&component);
    if (index != TComponentList<TComponent>::npos) {
        // While tearing down, indices must not move under the loop: clear the slot instead.
        if (destroying_) {
            components_.Slot(index) = nullptr;
        } else {
            components_.Erase(index);
        }
    }
    // Cleared before the notification, so the handler sees a component that has already left.
    component.owner_ = nullptr;
    Notification(&component, opRemove);
}

void TComponent::DestroyComponents() noexcept {
    // A nested call returns at once and leaves the running loop to finish the list.
    if (destroying_) return;
    destroying_ = true;
    components_.DestroyEach([this](TComponent* component) {
        // With owner_ null, the component's destructor skips Detach, so opRemove is sent from here
        // and not a second time. The callback answers false for a component whose destructor is
        // already running.
        component->owner_ = nullptr;
        Notification(component, opRemove);
        return !component->beingDestroyed_;
    });
    destroying_ = false;
}

void TComponent::Notification(TComponent*, TOperation) noexcept {}

std::size_t LiveComponentCount() noexcept {
    return liveComponents.load(std::memory_order_relaxed);
}

// Always throws. The text reads like "invalid class typecast: TPanel 'Panel1' is not a TButton
// (TPanel does not derive from TButton)".
void RaiseInvalidCast(const TComponent& component, const TClass& target) {
    throw EInvalidCast("invalid class typecast: " + DescribeComponent(component) + " is not a " +
                       target.ClassName() + " (" + component.ClassName() +
                       " does not derive from " + target.ClassName() + ")");
}

}  // namespace vcl
