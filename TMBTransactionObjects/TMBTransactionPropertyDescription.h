#pragma once
// Description of one property of a transaction object class, derived from its declaration in the
// class's header: name, options, value kind, inverse (parent back-link) name and required value
// class, and whether it is the declared back-link of its inverse. The attribute dictionary ("T" type code, "R" read-only, "C" copy, "D" dynamic) is derived
// from the same declaration and kept in archives. Equal when the names are equal.
#include <cstdint>
#include <string>
#include <vector>

#include "TMBValue.h"

class TMBTransactionClass;

enum : uint32_t {
    TMBPropertyTransient = 0x00000001,
    TMBPropertyIndependent = 0x00000020,
    TMBPropertyNonOwning = 0x00000100,
    TMBPropertyNotCopied = 0x00000200,
    TMBPropertyArray = 0x00001000,
    TMBPropertySet = 0x00002000,
    TMBPropertyDictionary = 0x00004000,
    TMBPropertyReadOnly = 0x10000000,
    TMBPropertyCopy = 0x20000000,
    TMBPropertyModified = 0x40000000,
};
constexpr uint32_t TMBPropertyDeclarableOptions = 0x7321;
constexpr uint32_t TMBPropertyKindMask = TMBPropertyArray | TMBPropertySet | TMBPropertyDictionary;

class TMBTransactionPropertyDescription {
public:
    // An empty inverse name means none; `encodedType` is the value kind's type code ("@", "I",
    // "{_NSRange=II}", ...). The read-only and copy bits of the options become the "R" and "C" attributes.
    // `declaredBackLink`: declared with TMBProperty::backLink (not archived: the declaration decides).
    TMBTransactionPropertyDescription(std::string name, const TMBTransactionClass* valueClass, std::string inverseName,
                                      uint32_t options, std::string encodedType, bool declaredBackLink = false);

    const std::string& propertyName() const { return propertyName_; }
    uint32_t propertyOptions() const { return propertyOptions_; }
    const TMBValue& propertyAttributes() const { return propertyAttributes_; }
    const std::string& propertyEncodedType() const { return propertyEncodedType_; }
    const std::string& inversePropertyName() const { return inversePropertyName_; }
    bool hasInverse() const { return !inversePropertyName_.empty(); }
    bool isDeclaredBackLink() const { return declaredBackLink_; }
    const TMBTransactionClass* valueClass() const { return valueClass_; }

    bool isArray() const { return propertyOptions_ & TMBPropertyArray; }
    bool isSet() const { return (propertyOptions_ & TMBPropertyKindMask) == TMBPropertySet; }
    bool isDictionary() const { return (propertyOptions_ & TMBPropertyKindMask) == TMBPropertyDictionary; }
    bool isToMany() const { return propertyOptions_ & TMBPropertyKindMask; }
    bool isReadOnly() const { return propertyOptions_ & TMBPropertyReadOnly; }

    bool operator==(const TMBTransactionPropertyDescription& other) const { return propertyName_ == other.propertyName_; }
    std::size_t hash() const { return std::hash<std::string>()(propertyName_); }

    // Used when reading archives.
    void setArchivedState(uint32_t options, TMBValue attributes) {
        propertyOptions_ = options;
        propertyAttributes_ = std::move(attributes);
    }

private:
    std::string propertyName_;
    uint32_t propertyOptions_;
    TMBValue propertyAttributes_;
    std::string propertyEncodedType_;
    std::string inversePropertyName_;
    const TMBTransactionClass* valueClass_;
    bool declaredBackLink_;
};

using TMBTransactionPropertyDescriptions = std::vector<TMBTransactionPropertyDescription>;
