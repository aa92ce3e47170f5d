#pragma once
// Base of the views of a to-many storage record (read-only and mutating). A view lives as long as
// the twin pair owning its record: retaining a view retains the pair.
#include "TMBObject.h"

class TMBTransactionCollectionProperty;
class TMBTransactionObject;

class TMBTransactionCollectionView : public TMBObject {
public:
    TMBTransactionCollectionView(TMBTransactionCollectionProperty& property, bool isMutable)
        : property_(&property), isMutable_(isMutable) {}

    // The twin the view is bound to.
    TMBTransactionObject* boundObject() const;
    TMBTransactionCollectionProperty& property() const { return *property_; }
    bool isMutableSide() const { return isMutable_; }

    void retain() const noexcept override;
    void release() const noexcept override;
    long retainCount() const noexcept override;

protected:
    TMBTransactionCollectionProperty* property_;
    bool isMutable_;
};
