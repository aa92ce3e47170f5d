#pragma once
// Storage record of a to-one property or a scalar: committed and working value, with parent-link
// maintenance when the description names an inverse. A value that is the tree's root twin is held
// without owning it, so back-links to the root do not keep the tree alive.
#include "TMBTransactionProperty.h"

class TMBTransactionObjectProperty final : public TMBTransactionProperty {
public:
    using TMBTransactionProperty::TMBTransactionProperty;
    ~TMBTransactionObjectProperty() override;
    const char* storageClassName() const override { return "TMBTransactionObjectProperty"; }

    TMBValue valueFromMutability(bool isMutable) override { return valueForMutability(isMutable); }
    void setMutableValue(const TMBValue& value) override;
    // The working value without parent-link maintenance (used by relinking and decoding).
    void setWorkingValue(const TMBValue& value);

    void commitMutation() override;
    void revertMutation() override;
    void undoMutation(TMBValue& atomValue) override;
    TMBValue committedSnapshot() const override { return immutableValue_; }
    void forEachCommittedObject(const std::function<void(const TMBValue&)>& body) const override;
    void copyObjectsFromProperty(const TMBTransactionProperty& original) override;
    void clearValues() override;
    bool decodeWorkingValue(const TMBValue& value) override;

protected:
    void queueWorkingObjects(TMBTransactionWalk& walk) const override;
    void queueCommittedObjects(TMBTransactionWalk& walk) const override;

private:
    enum : uint32_t { WorkingUnowned = 1, CommittedUnowned = 2 };
    void store(TMBValue& slot, uint32_t unownedFlag, const TMBValue& value);
};
