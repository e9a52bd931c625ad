#pragma once
// Run-time type information: records that describe a type by name at run time, for hosts and
// designers that know a type only through its record.
//
// - TClassTypeInfo: a component class (its name, unit, parent and published property names);
//   every class object has one (TClass::TypeInfo()).
// - TEnumTypeInfo: an enumeration (its name, unit, member names in ordinal order, the size of
//   its ordinal in bytes and its least and greatest value). Members are consecutive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/exception.h"

namespace vcl {

class TClass;

enum TTypeKind : std::uint8_t {
    tkEnumeration = 0,
    tkClass = 1,
};

class TTypeInfo {
  public:
    TTypeInfo(const TTypeInfo&) = delete;
    TTypeInfo& operator=(const TTypeInfo&) = delete;
    virtual ~TTypeInfo() = default;

    TTypeKind Kind() const noexcept { return kind_; }
    virtual const std::string& Name() const noexcept = 0;
    virtual const std::string& UnitName() const noexcept = 0;

  protected:
    explicit TTypeInfo(TTypeKind kind) noexcept : kind_(kind) {}

  private:
    TTypeKind kind_;
};

class TClassTypeInfo final : public TTypeInfo {
  public:
    // Made by the class object itself; `classObject` must outlive the record (it holds it).
    explicit TClassTypeInfo(const TClass& classObject) noexcept
        : TTypeInfo(tkClass), class_(classObject) {}

    const std::string& Name() const noexcept override;
    const std::string& UnitName() const noexcept override;
    const TClass& ClassType() const noexcept { return class_; }
    // The parent class's record; null for the root class.
    const TClassTypeInfo* ParentInfo() const noexcept;
    // All published property names, the parent's first.
    const std::vector<std::string>& PropertyNames() const noexcept;
    bool HasProperty(std::string_view name) const noexcept;

  private:
    const TClass& class_;
};

class TEnumTypeInfo final : public TTypeInfo {
  public:
    // Raises EInvalidOperation when the record would be inconsistent: no members, an empty or
    // repeated member name, an ordinal size other than 1, 2 or 4, or values that do not fit it.
    TEnumTypeInfo(std::string name, std::string unitName, std::vector<std::string> memberNames,
                  int ordinalSize, int minValue = 0);

    const std::string& Name() const noexcept override { return name_; }
    const std::string& UnitName() const noexcept override { return unitName_; }
    const std::vector<std::string>& MemberNames() const noexcept { return members_; }
    int OrdinalSize() const noexcept { return ordinalSize_; }  // bytes: 1, 2 or 4
    // The ordinal is held unsigned when no member is negative.
    bool OrdinalUnsigned() const noexcept { return minValue_ >= 0; }
    int MinValue() const noexcept { return minValue_; }
    int MaxValue() const noexcept { return minValue_ + static_cast<int>(members_.size()) - 1; }

    // The name of the member with this value; EInvalidOperation names the type and its range
    // when there is none.
    const std::string& MemberName(int value) const;
    // The value of the member with this name, compared without regard to ASCII case as
    // identifiers are; nothing when there is none.
    std::optional<int> MemberValue(std::string_view name) const noexcept;

  private:
    std::string name_;
    std::string unitName_;
    std::vector<std::string> members_;
    int ordinalSize_;
    int minValue_;
};

}  // namespace vcl
