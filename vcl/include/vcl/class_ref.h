#pragma once
// TClass: the class object of a component class. It names the class and its unit, links to the
// parent class's object, lists the published property names and carries the virtual constructor,
// so that code holding nothing but a `const TClass&` (a host that got it from a package) can
// create an instance with an owner and ask what it is.
//
// Every component class has exactly one class object for the whole process; class objects are
// compared by address. Declaring one takes two lines:
//
//     class TMyPanel : public vcl::TPanel {
//         VCL_DECLARE_CLASS(TMyPanel, vcl::TPanel)
//     public:
//         explicit TMyPanel(vcl::TComponent* owner);
//     };
//
//     VCL_DEFINE_CLASS(my::TMyPanel, "MyUnit")                    // publishes nothing of its own
//     VCL_DEFINE_CLASS(my::TMyPanel, "MyUnit", "Caption", "Font") // or these names besides
//
// The class name is the last part of the qualified name given to VCL_DEFINE_CLASS. A class must
// be constructible from an owner (`T(TComponent*)`) so that its class object can create it.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/typinfo.h"

namespace vcl {

class TComponent;

class TClass {
  public:
    TClass(const TClass&) = delete;
    TClass& operator=(const TClass&) = delete;

    const std::string& ClassName() const noexcept { return name_; }
    const std::string& UnitName() const noexcept { return unitName_; }
    // The parent class's object; null only for TComponent, the root of the component classes.
    const TClass* ClassParent() const noexcept { return parent_; }
    // True for this class and for every class derived from `ancestor`.
    bool InheritsFrom(const TClass& ancestor) const noexcept;

    // Published property names: the parent's first, then the ones this class adds. A class that
    // publishes nothing of its own publishes exactly its parent's.
    const std::vector<std::string>& PublishedProperties() const noexcept { return properties_; }

    // The class's run-time type information (kind tkClass).
    const TClassTypeInfo& TypeInfo() const noexcept { return typeInfo_; }

    // The virtual constructor: a new instance of this very class, entered into `owner`'s list
    // when an owner is given (the owner then frees it); with no owner the caller frees it.
    // Whatever the class's constructor raises reaches the caller unchanged, and nothing of the
    // instance remains.
    virtual TComponent* Create(TComponent* owner) const = 0;

  protected:
    TClass(std::string_view qualifiedName, std::string_view unitName, const TClass* parent,
           std::initializer_list<std::string_view> ownProperties);
    virtual ~TClass() = default;

  private:
    std::string name_;
    std::string unitName_;
    const TClass* parent_;
    std::vector<std::string> properties_;
    TClassTypeInfo typeInfo_;
};

// The class object of T, created on first use.
template <class T>
class TClassOf final : public TClass {
  public:
    TClassOf(std::string_view qualifiedName, std::string_view unitName, const TClass* parent,
             std::initializer_list<std::string_view> ownProperties)
        : TClass(qualifiedName, unitName, parent, ownProperties) {}

    // The component model's one place for a raw new: the owner (or the caller) frees it.
    TComponent* Create(TComponent* owner) const override { return new T(owner); }
};

// The class object of a component class, as `ClassOf<TForm>()`.
template <class T>
const TClass& ClassOf() noexcept {
    return T::StaticClass();
}

}  // namespace vcl

// In the class body, first: the class object accessor and the override that reports it.
// Leaves the access at private.
#define VCL_DECLARE_CLASS(Self, Parent)                        \
  public:                                                      \
    using inherited = Parent;                                  \
    static const ::vcl::TClass& StaticClass() noexcept;        \
    const ::vcl::TClass& ClassType() const noexcept override { \
        return StaticClass();                                  \
    }                                                          \
                                                               \
  private:

// In one source file, at namespace scope: the class object itself. The optional trailing
// arguments are the property names the class publishes besides its parent's. The object is made
// while the program or package loads, so that asking for it later never allocates (and so never
// fails).
#define VCL_DEFINE_CLASS(Self, UnitName, ...)                                               \
    const ::vcl::TClass& Self::StaticClass() noexcept {                                     \
        static const ::vcl::TClassOf<Self> classObject(                                     \
            #Self, UnitName, &Self::inherited::StaticClass(), {__VA_ARGS__});               \
        return classObject;                                                                 \
    }                                                                                       \
    namespace {                                                                             \
    [[maybe_unused]] const ::vcl::TClass& VCL_CLASS_CONCAT(vclClassAtLoad,                  \
                                                           __LINE__) = Self::StaticClass(); \
    }

#define VCL_CLASS_CONCAT_(a, b) a##b
#define VCL_CLASS_CONCAT(a, b) VCL_CLASS_CONCAT_(a, b)
