#pragma once
// Storage record of a to-one property or a scalar: committed and working value, with parent-link
// maintenance when the description names an inverse. A back-link (the record an owner's property
// links to its children) and any value that is the tree's root twin are held without owning them,
// so an owner that loses its last outside holder goes even while its children point back at it.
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
    // From now on the record is a back-link: it holds its values without owning them.
    void becomeBackLink();
    bool isBackLink() const { return storageFlags_ & BackLink; }
    // The owner is going: values that refer to either of its twins without owning them are dropped.
    void cutLinksTo(const TMBTransactionObjectReference& owner);

    void commitMutation() override;
    void revertMutation() override;
    void undoMutation(TMBValue& atomValue) override;
    TMBValue committedSnapshot() const override { return immutableValue_; }
    void forEachCommittedObject(const std::function<void(const TMBValue&)>& body) const override;
    void copyObjectsFromProperty(const TMBTransactionProperty& original) override;
    void clearValues() override;
    void forEachRetainedValue(const std::function<void(const TMBValue&)>& body) const override;
    bool decodeWorkingValue(const TMBValue& value) override;

protected:
    void queueWorkingObjects(TMBTransactionWalk& walk) const override;
    void queueCommittedObjects(TMBTransactionWalk& walk) const override;

private:
    enum : uint32_t { WorkingUnowned = 1, CommittedUnowned = 2, BackLink = 4 };
    void store(TMBValue& slot, uint32_t unownedFlag, const TMBValue& value);
    void stopOwning(TMBValue& slot, uint32_t unownedFlag);
    bool isSubstituted(const TMBValue& value) const;
    void cutSlot(TMBValue& slot, uint32_t unownedFlag, const TMBTransactionObjectReference& owner);
};
