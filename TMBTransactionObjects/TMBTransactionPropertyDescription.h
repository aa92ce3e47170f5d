#pragma once
// Declaration of one property of a transaction object class: name, options, declared attributes
// ("T" type, "R" read-only, "C" copy, "D" dynamic, "G"/"S" custom accessor names), inverse
// (parent back-link) name, required value class and the accessor slots filled when the class's
// descriptions are merged. Equal when the names are equal.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TMBValue.h"

class TMBTransactionClass;
class TMBTransactionObject;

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

// An accessor a class implements itself, called with the object and one argument (index, key,
// range...) and answering a value. Used by the collection views for the list and set accessors.
using TMBAccessorFunction = std::function<TMBValue(const TMBTransactionObject& object, const TMBValue& argument)>;

class TMBTransactionPropertyDescription {
public:
    // Accessor slots (see accessorSelectors).
    enum Slot : int {
        Getter = 0, MutableGetter = 1, Setter = 2,
        ArrayCountOf = 3, ArrayObjectInAtIndex = 4, ArrayAtIndexes = 5, ArrayGetRange = 6,
        ArrayInsertObject = 7, ArrayInsertAtIndexes = 8, ArrayRemoveObjectAtIndex = 9,
        ArrayRemoveAtIndexes = 10, ArrayReplaceObjectAtIndex = 11, ArrayReplaceAtIndexes = 12,
        SetCountOf = 3, SetMemberOf = 4, SetEnumeratorOf = 5, SetAddObject = 6, SetAdd = 7,
        SetRemoveObject = 8, SetRemove = 9, SetIntersect = 10,
    };

    // initWithName:class:inverse:options:. An empty inverse name means none.
    TMBTransactionPropertyDescription(std::string name, const TMBTransactionClass* valueClass,
                                      std::string inverseName, uint32_t options);

    // The class's declaration of the property: comma-separated attributes, each a one-letter key
    // followed by its value ("TI,D", "T@,R,D", "T{_NSRange=II},D", "T@,D,GisHidden").
    TMBTransactionPropertyDescription& attributes(std::string_view declaration);
    // Records an accessor the class implements itself (for example "countOfItems"); the function is
    // what the collection views call for the list and set accessors.
    TMBTransactionPropertyDescription& implements(const std::string& accessorName, TMBAccessorFunction function = {});
    // The companion "mutable" + N declaration of a to-many property (for example "T@,R,D").
    TMBTransactionPropertyDescription& companion(std::string_view declaration);

    const std::string& propertyName() const { return propertyName_; }
    uint32_t propertyOptions() const { return propertyOptions_; }
    const TMBValue& propertyAttributes() const { return propertyAttributes_; }
    const std::string& propertyEncodedType() const { return propertyEncodedType_; }
    const std::string& inversePropertyName() const { return inversePropertyName_; }
    bool hasInverse() const { return !inversePropertyName_.empty(); }
    const TMBTransactionClass* valueClass() const { return valueClass_; }
    const std::vector<std::string>& accessorSelectors() const { return accessorSelectors_; }
    const std::vector<TMBAccessorFunction>& accessorFunctions() const { return accessorFunctions_; }
    // Whether a function is recorded for the slot (the class implements that accessor).
    bool hasAccessorFunction(int slot) const;

    bool isArray() const { return propertyOptions_ & TMBPropertyArray; }
    bool isSet() const { return (propertyOptions_ & TMBPropertyKindMask) == TMBPropertySet; }
    bool isDictionary() const { return (propertyOptions_ & TMBPropertyKindMask) == TMBPropertyDictionary; }
    bool isToMany() const { return propertyOptions_ & TMBPropertyKindMask; }
    bool isReadOnly() const { return propertyOptions_ & TMBPropertyReadOnly; }

    bool operator==(const TMBTransactionPropertyDescription& other) const { return propertyName_ == other.propertyName_; }
    std::size_t hash() const { return std::hash<std::string>()(propertyName_); }

    // Used when merging a class's descriptions: reads the attributes and fills the slots and the
    // framework's option bits; answers false when no accessors can be synthesized.
    bool synthesize(const TMBTransactionClass& owner);
    // Used when reading archives.
    void setArchivedState(uint32_t options, TMBValue attributes) {
        propertyOptions_ = options;
        propertyAttributes_ = std::move(attributes);
    }
    const std::string& declaredAttributes() const { return declaration_; }

private:
    static bool parseAttributes(std::string_view declaration, TMBValue& into);
    std::string attribute(const TMBValue& attributes, const char* key) const;
    bool implemented(const std::string& accessorName) const;
    void record(int slot, const std::string& accessorName);
    void recordIfImplemented(int slot, const std::string& accessorName);
    void synthesizeCollectionSlots(const std::string& capitalized);

    std::string propertyName_;
    uint32_t propertyOptions_;
    TMBValue propertyAttributes_;
    std::string propertyEncodedType_;
    std::string inversePropertyName_;
    const TMBTransactionClass* valueClass_;
    std::vector<std::string> accessorSelectors_;
    std::vector<TMBAccessorFunction> accessorFunctions_;
    std::string declaration_, companionDeclaration_;
    bool hasCompanion_ = false;
    std::map<std::string, TMBAccessorFunction> implementations_;
};
