#pragma once
// Read-only view of an array property's committed (immutable twin) or working (mutable twin) list.
// The variant follows the list accessors the class implements itself ("countOf%@",
// "objectIn%@AtIndex:", "%@AtIndexes:", "get%@:range:"): variant 0 reads the list directly, the
// others call the implemented accessors on the bound twin.
#include <cstddef>
#include <string>

#include "TMBCachedCast.h"
#include "TMBRange.h"
#include "TMBRef.h"
#include "TMBTransactionCollectionView.h"
#include "TMBValue.h"

class TMBTransactionArrayProperty;

class TMBTransactionArrayProxy final : public TMBTransactionCollectionView {
public:
    // proxyWithValue:forProperty:ofObject: — selects the variant; raises on inconsistent accessors.
    static TMBRef<TMBTransactionArrayProxy> proxyForProperty(TMBTransactionArrayProperty& property, bool isMutable);
    std::string className() const override { return variantName_; }

    std::size_t count() const;
    TMBValue objectAtIndex(std::size_t index) const;
    TMBValue::Array objectsAtIndexes(const TMBValue::IndexSet& indexes) const;
    TMBValue::Array getObjects(TMBRange range) const;
    TMBValue::Array allObjects() const;
    template <class T>
    TMBRef<T> objectAtIndexAs(std::size_t index) const { return TMBRef<T>(TMBCachedCast<T>(objectAtIndex(index).objectPointer())); }

private:
    TMBTransactionArrayProxy(TMBTransactionArrayProperty& property, bool isMutable, std::string variantName);
    const TMBValue::Array& list() const;
    bool implements(int slot) const;
    std::string variantName_;
};
