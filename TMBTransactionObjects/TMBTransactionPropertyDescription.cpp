#include "TMBTransactionPropertyDescription.h"

#include <cctype>

#include "TMBFailure.h"
#include "TMBFormat.h"

namespace {

const char* const structureCodes[] = {"{_NSRange=II}", "{CGSize=ff}", "{CGPoint=ff}", "{CGRect={CGPoint=ff}{CGSize=ff}}"};
const std::string scalarCodes = "cCsSiIlLqQfd@";

// The structure code a declared type names, or empty when it names none of the four.
std::string recognisedStructure(const std::string& type) {
    std::size_t equals = type.find('=');
    if (type.empty() || type[0] != '{' || equals == std::string::npos || equals < 2) return {};
    std::string prefix = type.substr(0, equals + 1);
    for (const char* code : structureCodes)
        if (std::string_view(code).starts_with(prefix)) return code;
    return {};
}

bool isPlainASCII(const std::string& text) {
    for (unsigned char c : text)
        if (c == 0 || c > 0x7F) return false;
    return true;
}

std::string capitalized(const std::string& name) {
    std::string result = name;
    if (!result.empty()) result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}

}  // namespace

TMBTransactionPropertyDescription::TMBTransactionPropertyDescription(std::string name, const TMBTransactionClass* valueClass,
                                                                     std::string inverseName, uint32_t options)
    : propertyName_(std::move(name)),
      propertyOptions_(options),
      propertyAttributes_(TMBValue::Dictionary{}),
      inversePropertyName_(std::move(inverseName)),
      valueClass_(valueClass) {}

TMBTransactionPropertyDescription& TMBTransactionPropertyDescription::attributes(std::string_view declaration) {
    declaration_ = std::string(declaration);
    return *this;
}

TMBTransactionPropertyDescription& TMBTransactionPropertyDescription::implements(const std::string& accessorName,
                                                                                 TMBAccessorFunction function) {
    implementations_[accessorName] = std::move(function);
    return *this;
}

TMBTransactionPropertyDescription& TMBTransactionPropertyDescription::companion(std::string_view declaration) {
    companionDeclaration_ = std::string(declaration);
    hasCompanion_ = true;
    return *this;
}

bool TMBTransactionPropertyDescription::hasAccessorFunction(int slot) const {
    return slot >= 0 && static_cast<std::size_t>(slot) < accessorFunctions_.size() && accessorFunctions_[slot];
}

bool TMBTransactionPropertyDescription::parseAttributes(std::string_view declaration, TMBValue& into) {
    into = TMBValue(TMBValue::Dictionary{});
    while (!declaration.empty()) {
        std::size_t comma = declaration.find(',');
        std::string_view piece = declaration.substr(0, comma);
        declaration = comma == std::string_view::npos ? std::string_view() : declaration.substr(comma + 1);
        if (piece.empty()) continue;
        TMBValue key(std::string(piece.substr(0, 1)));
        if (!into[key].isNone()) return false;
        into.set(key, TMBValue(std::string(piece.substr(1))));
    }
    return true;
}

std::string TMBTransactionPropertyDescription::attribute(const TMBValue& attributes, const char* key) const {
    const TMBValue& v = attributes[TMBValue(key)];
    return v.isNone() ? std::string() : v.stringValue();
}

bool TMBTransactionPropertyDescription::implemented(const std::string& accessorName) const {
    return implementations_.count(accessorName) != 0;
}

void TMBTransactionPropertyDescription::record(int slot, const std::string& accessorName) {
    accessorSelectors_[slot] = accessorName;
    auto it = implementations_.find(accessorName);
    if (it != implementations_.end()) accessorFunctions_[slot] = it->second;
}

void TMBTransactionPropertyDescription::recordIfImplemented(int slot, const std::string& accessorName) {
    if (implemented(accessorName)) record(slot, accessorName);
}

bool TMBTransactionPropertyDescription::synthesize(const TMBTransactionClass& owner) {
    std::size_t slots = isArray() ? 13 : isSet() ? 11 : 3;
    accessorSelectors_.assign(slots, std::string());
    accessorFunctions_.assign(slots, TMBAccessorFunction());
    if (!isPlainASCII(propertyName_)) TMB_FAIL("TMBTransactionPropertyDescription", "synthesize", "Invalid characters in property name");
    if (propertyName_.empty()) return false;
    if (!parseAttributes(declaration_, propertyAttributes_))
        TMB_FAIL("TMBTransactionPropertyDescription", "synthesize", "Invalid property attribute string");

    std::string type = attribute(propertyAttributes_, "T");
    if (type.empty()) return true;
    const std::string N = capitalized(propertyName_);
    bool hasR = !propertyAttributes_[TMBValue("R")].isNone();
    bool provideMutableGetter = false;
    std::string mutableGetterName = "mutable" + N;
    if (isToMany()) {
        TMBValue companionAttributes;
        if (!parseAttributes(companionDeclaration_, companionAttributes))
            TMB_FAIL("TMBTransactionPropertyDescription", "synthesize", "Invalid property attribute string");
        if (hasCompanion_ && !attribute(companionAttributes, "T").empty()) {
            provideMutableGetter = !companionAttributes[TMBValue("D")].isNone();
            std::string custom = attribute(companionAttributes, "G");
            if (!custom.empty()) mutableGetterName = custom;
        } else if (hasR) {
            propertyOptions_ |= TMBPropertyReadOnly;
        }
    } else if (hasR) {
        propertyOptions_ |= TMBPropertyReadOnly;
    }
    if (!propertyAttributes_[TMBValue("C")].isNone()) propertyOptions_ |= TMBPropertyCopy;

    if (type[0] == '{') {
        propertyEncodedType_ = recognisedStructure(type);
        if (propertyEncodedType_.empty()) return true;
    } else {
        propertyEncodedType_ = type.substr(0, 1);
    }
    if (propertyAttributes_[TMBValue("D")].isNone()) return true;

    bool knownType = propertyEncodedType_.size() > 1 || scalarCodes.find(propertyEncodedType_[0]) != std::string::npos;
    std::string getter = attribute(propertyAttributes_, "G");
    if (getter.empty()) getter = propertyName_;
    if (implemented(getter) || (isToMany() ? propertyEncodedType_ == "@" : knownType)) record(Getter, getter);

    if (!isReadOnly()) {
        std::string setter = attribute(propertyAttributes_, "S");
        if (setter.empty()) setter = TMBFormat("set%@:", N);
        if (implemented(setter)) record(Setter, setter);
        else if (!isToMany() && knownType) record(Setter, setter);
        else if (isToMany() && propertyEncodedType_ == "@") record(Setter, setter);
        else if (isToMany())
            TMB_FAIL("TMBTransactionPropertyDescription", "synthesize", "Collection property must have object type");
    }
    if (provideMutableGetter) record(MutableGetter, mutableGetterName);
    synthesizeCollectionSlots(N);
    (void)owner;
    return true;
}

// Array and set slots: the read accessors are recorded when implemented; the mutator group is
// provided as a whole when the class implements none of it and the property is not read-only.
void TMBTransactionPropertyDescription::synthesizeCollectionSlots(const std::string& N) {
    std::vector<std::pair<int, std::string>> readers, mutators;
    if (isArray()) {
        readers = {{ArrayCountOf, TMBFormat("countOf%@", N)},
                   {ArrayObjectInAtIndex, TMBFormat("objectIn%@AtIndex:", N)},
                   {ArrayAtIndexes, TMBFormat("%@AtIndexes:", propertyName_)},
                   {ArrayGetRange, TMBFormat("get%@:range:", N)}};
        mutators = {{ArrayInsertObject, TMBFormat("insertObject:in%@AtIndex:", N)},
                    {ArrayInsertAtIndexes, TMBFormat("insert%@:atIndexes:", N)},
                    {ArrayRemoveObjectAtIndex, TMBFormat("removeObjectFrom%@AtIndex:", N)},
                    {ArrayRemoveAtIndexes, TMBFormat("remove%@AtIndexes:", N)},
                    {ArrayReplaceObjectAtIndex, TMBFormat("replaceObjectIn%@AtIndex:withObject:", N)},
                    {ArrayReplaceAtIndexes, TMBFormat("replace%@AtIndexes:with%@:", N, N)}};
    } else if (isSet()) {
        readers = {{SetCountOf, TMBFormat("countOf%@", N)},
                   {SetMemberOf, TMBFormat("memberOf%@:", N)},
                   {SetEnumeratorOf, TMBFormat("enumeratorOf%@", N)}};
        mutators = {{SetAddObject, TMBFormat("add%@Object:", N)},
                    {SetAdd, TMBFormat("add%@:", N)},
                    {SetRemoveObject, TMBFormat("remove%@Object:", N)},
                    {SetRemove, TMBFormat("remove%@:", N)},
                    {SetIntersect, TMBFormat("intersect%@:", N)}};
    } else {
        return;
    }
    for (const auto& [slot, name] : readers) recordIfImplemented(slot, name);
    bool implementsAny = false;
    for (const auto& [slot, name] : mutators) implementsAny = implementsAny || implemented(name);
    for (const auto& [slot, name] : mutators)
        if (implemented(name) || (!implementsAny && !isReadOnly())) record(slot, name);
}
