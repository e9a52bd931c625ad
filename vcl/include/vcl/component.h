#pragma once
// TComponent: the root of the component classes. A component has an owner (or none), a list of
// the components it owns in the order they were entered, and a name.
//
// Ownership. A component created with an owner is entered at the end of the owner's list, and
// the owner frees it when the owner is destroyed. A component destroyed directly leaves its
// owner's list first. Components live on the heap: create them with `new` (the component
// model's one place for a raw new) and destroy them with `delete` or Free, or let the owner do it.
//
// Teardown. An owner frees what it owns by index, in creation order, clearing each slot before
// freeing its component, so that a component whose destructor frees a sibling does no harm: the
// sibling's slot is found empty later. A component entered while its owner tears down is freed
// with the rest. Teardown runs once; a second request during it does nothing.
//
// Failing construction. When a constructor raises, C++ runs the destructors of the parts already
// built, and ~TComponent frees whatever was created with the object as owner and takes the object
// out of its owner's list. So nothing of it remains and the failure reaches the caller unchanged.
//
// Components are used on one thread at a time; only LiveComponentCount is shared.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/class_ref.h"
#include "vcl/component_list.h"
#include "vcl/exception.h"

namespace vcl {

enum TOperation : std::uint8_t {
    opInsert = 0,  // the component was entered into this owner's list
    opRemove = 1,  // the component left this owner's list
};

class TComponent {
  public:
    explicit TComponent(TComponent* owner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // The class object of TComponent, and of this object's own class.
    static const TClass& StaticClass() noexcept;
    virtual const TClass& ClassType() const noexcept { return StaticClass(); }
    const std::string& ClassName() const noexcept { return ClassType().ClassName(); }
    bool InheritsFrom(const TClass& ancestor) const noexcept {
        return ClassType().InheritsFrom(ancestor);
    }

    TComponent* Owner() const noexcept { return owner_; }
    int ComponentCount() const noexcept { return static_cast<int>(components_.Size()); }
    // The owned component at `index` (0 = first created); EComponentError when out of range.
    // During teardown a freed slot reads as null.
    TComponent* Components(int index) const;
    // This component's index in its owner's list; -1 without an owner.
    int ComponentIndex() const noexcept;
    // The owned component of this name (ASCII case ignored), or null.
    TComponent* FindComponent(std::string_view name) const noexcept;

    // Name: empty, or an identifier (a letter or '_', then letters, digits, '_') that no other
    // component of the same owner bears (ASCII case ignored). Else EComponentError.
    const std::string& Name() const noexcept { return name_; }
    void SetName(const std::string& name);
    std::intptr_t Tag() const noexcept { return tag_; }
    void SetTag(std::intptr_t tag) noexcept { tag_ = tag; }

    // Moves ownership by hand: Insert takes `component` from its present owner (if any) and
    // appends it here; Remove leaves it without an owner, for the caller to free.
    void InsertComponent(TComponent& component);
    void RemoveComponent(TComponent& component);
    // Frees every owned component now, as the destructor does.
    void DestroyComponents() noexcept;
    // True while this component frees what it owns, in DestroyComponents or its destructor.
    bool Destroying() const noexcept { return destroying_; }
    // True once this component's destructor has begun. Owners and parents that meet it while
    // freeing theirs only let go of it: it may be shown inside something it owns, and freeing
    // its children can reach that owner's teardown while it is itself being freed.
    bool BeingDestroyed() const noexcept { return beingDestroyed_; }

  protected:
    // Told of each component entering or leaving this one's list. A component entering is
    // only partly built (its constructor is running); one leaving is being freed or moved.
    virtual void Notification(TComponent* component, TOperation operation) noexcept;
    // Called first by a destructor that frees other objects before ~TComponent runs.
    void BeginDestruction() noexcept { beingDestroyed_ = true; }

  private:
    void Attach(TComponent& component);
    void Detach(TComponent& component) noexcept;
    void CheckName(const std::string& name) const;

    TComponent* owner_ = nullptr;
    TComponentList<TComponent> components_;
    std::string name_;
    std::intptr_t tag_ = 0;
    bool destroying_ = false;
    bool beingDestroyed_ = false;
};

// Frees a component; does nothing for null.
inline void Free(TComponent* component) noexcept {
    delete component;
}

// Frees the component a field points to after setting the field to null, so that nothing
// reached from the component's destructor finds a dangling field.
template <class T>
void FreeAndNil(T*& component) noexcept {
    T* const doomed = component;
    component = nullptr;
    delete doomed;
}

// Components alive in this process right now (constructed and not yet destroyed), for hosts
// and tests to report that nothing is left behind.
std::size_t LiveComponentCount() noexcept;

// The checked conversion: null for null, the object itself when it is a T or of a class
// derived from T, else EInvalidCast naming both classes.
[[noreturn]] void RaiseInvalidCast(const TComponent& component, const TClass& target);

template <class T>
T* CheckedCast(TComponent* component) {
    if (component == nullptr) return nullptr;
    if (!component->InheritsFrom(ClassOf<T>())) RaiseInvalidCast(*component, ClassOf<T>());
    return static_cast<T*>(component);
}

template <class T>
const T* CheckedCast(const TComponent* component) {
    return CheckedCast<T>(const_cast<TComponent*>(component));
}

// The type test alone: true when `component` is a T or derived from T (false for null).
template <class T>
bool Is(const TComponent* component) noexcept {
    return component != nullptr && component->InheritsFrom(ClassOf<T>());
}

}  // namespace vcl
