// Class objects and their class records.
#include "vcl/class_ref.h"

#include <algorithm>

#include "vcl/component.h"

namespace vcl {

namespace {

// "hgm::THistoGram" -> "THistoGram": the class name is the last part of the qualified name.
std::string_view LastNamePart(std::string_view qualified) noexcept {
    // The last colon decides, and a name without one passes through whole. The result is a view
    // into the argument, so it is valid only while those characters are.
    const auto colon = qualified.rfind(':');
    if (colon != std::string_view::npos) qualified.remove_prefix(colon + 1);
    while (!qualified.empty() && qualified.front() == ' ') qualified.remove_prefix(1);
    return qualified;
}

}  // namespace

// The parent's property list is copied here, so the parent must already be complete. Inherited
// names come first, followed by the class's own in the order given.
TClass::TClass(std::string_view qualifiedName, std::string_view unitName, const TClass* parent,
               std::initializer_list<std::string_view> ownProperties)
    : name_(LastNamePart(qualifiedName)), unitName_(unitName), parent_(parent), typeInfo_(*this) {
    if (parent_ != nullptr) properties_ = parent_->properties_;
    for (const std::string_view property : ownProperties) {
        // Publishing a parent's property again changes nothing.
        if (std::find(properties_.begin(), properties_.end(), property) == properties_.end()) {
            properties_.emplace_back(property);
        }
    }
}

// Classes are compared by address, starting with this one, so a class inherits from itself.
bool TClass::InheritsFrom(const TClass& ancestor) const noexcept {
    for (const TClass* c = this; c != nullptr; c = c->parent_) {
        if (c == &ancestor) return true;
    }
    return false;
}

const std::string& TClassTypeInfo::Name() const noexcept {
    return class_.ClassName();
}
const std::string& TClassTypeInfo::UnitName() const noexcept {
    return class_.UnitName();
}

// The root class has no parent, so callers walking upwards stop at null.
const TClassTypeInfo* TClassTypeInfo::ParentInfo() const noexcept {
    const TClass* parent = class_.ClassParent();
    return parent != nullptr ? &parent->TypeInfo() : nullptr;
}

const std::vector<std::string>& TClassTypeInfo::PropertyNames() const noexcept {
    return class_.PublishedProperties();
}

// The match is exact, letter case included, unlike the lookup of component names. Inherited
// properties are found too, because the constructor copied them into the list.
bool TClassTypeInfo::HasProperty(std::string_view name) const noexcept {
    const auto& names = PropertyNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace vcl
