#include "TMBTransactionArrayProxy.h"

#include "TMBFailure.h"
#include "TMBTransactionArrayProperty.h"

using Description = TMBTransactionPropertyDescription;

TMBTransactionArrayProxy::TMBTransactionArrayProxy(TMBTransactionArrayProperty& property, bool isMutable, std::string variantName)
    : TMBTransactionCollectionView(property, isMutable), variantName_(std::move(variantName)) {}

// The variant follows the list accessors the class implements (slots 3 to 6 of the description).
TMBRef<TMBTransactionArrayProxy> TMBTransactionArrayProxy::proxyForProperty(TMBTransactionArrayProperty& property, bool isMutable) {
    const Description& d = property.propertyDescription();
    for (int slot = Description::ArrayCountOf; slot <= Description::ArrayGetRange; ++slot)
        if (d.hasAccessorFunction(slot) && d.accessorSelectors()[slot].empty())
            TMB_FAIL("TMBTransactionArrayProxy", "proxyWithValue:forProperty:ofObject:", "Array proxy selectors must match accessors");
    bool count = d.hasAccessorFunction(Description::ArrayCountOf);
    bool element = d.hasAccessorFunction(Description::ArrayObjectInAtIndex);
    bool elements = d.hasAccessorFunction(Description::ArrayAtIndexes);
    bool range = d.hasAccessorFunction(Description::ArrayGetRange);
    std::string variant;
    if (element) variant = std::string("1") + (elements ? "2" : "") + (range ? "3" : "");
    else if (elements) variant = std::string("2") + (range ? "3" : "");
    else if (range || count) {
        if (range) TMB_FAIL("TMBTransactionArrayProxy", "proxyWithValue:forProperty:ofObject:", "Required array proxy accessors not implemented");
        variant = "_";
    } else variant = "0";
    if (variant != "0" && variant != "_" && !count)
        TMB_FAIL("TMBTransactionArrayProxy", "proxyWithValue:forProperty:ofObject:", "Required array proxy accessors not implemented");
    return TMBRef<TMBTransactionArrayProxy>(new TMBTransactionArrayProxy(property, isMutable, "TMBTransactionArrayProxy" + variant));
}

const TMBValue::Array& TMBTransactionArrayProxy::list() const {
    return static_cast<TMBTransactionArrayProperty&>(*property_).arrayFromMutability(isMutable_);
}

bool TMBTransactionArrayProxy::implements(int slot) const { return property_->propertyDescription().hasAccessorFunction(slot); }

std::size_t TMBTransactionArrayProxy::count() const {
    if (!implements(Description::ArrayCountOf)) return list().size();
    return property_->propertyDescription().accessorFunctions()[Description::ArrayCountOf](*boundObject(), TMBValue()).uint64Value();
}

TMBValue TMBTransactionArrayProxy::objectAtIndex(std::size_t index) const {
    const auto& functions = property_->propertyDescription().accessorFunctions();
    if (implements(Description::ArrayObjectInAtIndex))
        return functions[Description::ArrayObjectInAtIndex](*boundObject(), TMBValue(static_cast<unsigned long long>(index)));
    if (implements(Description::ArrayAtIndexes)) {
        TMBValue result = functions[Description::ArrayAtIndexes](*boundObject(), TMBValue(TMBValue::IndexSet{index}));
        return result.arrayValue().empty() ? TMBValue() : result.arrayValue().front();
    }
    return static_cast<TMBTransactionArrayProperty&>(*property_).objectAtIndex(index, isMutable_);
}

TMBValue::Array TMBTransactionArrayProxy::objectsAtIndexes(const TMBValue::IndexSet& indexes) const {
    if (implements(Description::ArrayAtIndexes))
        return property_->propertyDescription().accessorFunctions()[Description::ArrayAtIndexes](*boundObject(), TMBValue(indexes)).arrayValue();
    TMBValue::Array result;
    for (uint64_t index : indexes) result.push_back(objectAtIndex(index));
    return result;
}

TMBValue::Array TMBTransactionArrayProxy::getObjects(TMBRange range) const {
    if (implements(Description::ArrayGetRange))
        return property_->propertyDescription().accessorFunctions()[Description::ArrayGetRange](*boundObject(), TMBValue(range)).arrayValue();
    TMBValue::Array result;
    for (uint32_t i = 0; i < range.length; ++i) result.push_back(objectAtIndex(range.location + i));
    return result;
}

TMBValue::Array TMBTransactionArrayProxy::allObjects() const {
    if (variantName_ == "TMBTransactionArrayProxy0") return list();
    return getObjects(TMBRange{0, static_cast<uint32_t>(count())});
}
