#pragma once
// Storage record of a to-many property: a committed and a working collection of its kind (array,
// set or dictionary), the change operations with parent links and notifications, the transfers of
// commit, cancel and undo, and the views handed out by getters (created once, then reused).
#include "TMBRef.h"
#include "TMBKeyValueObserving.h"
#include "TMBTransactionProperty.h"

class TMBObject;

class TMBTransactionCollectionProperty : public TMBTransactionProperty {
public:
    TMBTransactionCollectionProperty(TMBTransactionObjectReference& reference, const TMBTransactionPropertyDescription& description);
    ~TMBTransactionCollectionProperty() override;

    // Kind-specific behaviour.
    virtual bool usesDictionaryEnumeration() const { return false; }
    virtual TMBValue emptyCollectionValue() const = 0;
    virtual TMBRef<TMBObject> immutableProxyForValue(bool isMutable) = 0;
    virtual TMBRef<TMBObject> mutatorProxy() = 0;

    std::size_t countFromMutability(bool isMutable) const { return valueForMutability(isMutable).count(); }
    // The read-only view of the side (cached).
    TMBValue valueFromMutability(bool isMutable) override;
    // The mutating view of the working collection (cached).
    TMBRef<TMBObject> mutatorProxyValue();

    // Transfers: empty the target, then add the source's elements (entries) converted to the twins of
    // the target side, or unchanged.
    virtual void transferCollection(const TMBValue& from, TMBValue& to, int twinSide) const = 0;
    void transferImmutableCollection(const TMBValue& from, TMBValue& to) const { transferCollection(from, to, +1); }
    void transferMutableCollection(const TMBValue& from, TMBValue& to) const { transferCollection(from, to, -1); }
    void transferCollection(const TMBValue& from, TMBValue& to) const { transferCollection(from, to, 0); }

    void commitMutation() override;
    void postMutation() const override;
    void revertMutation() override;
    void undoMutation(TMBValue& atomValue) override;
    TMBValue committedSnapshot() const override;
    void forEachCommittedObject(const std::function<void(const TMBValue&)>& body) const override;
    void copyObjectsFromProperty(const TMBTransactionProperty& original) override;
    void clearValues() override;
    void forEachRetainedValue(const std::function<void(const TMBValue&)>& body) const override;
    bool decodeWorkingValue(const TMBValue& value) override;
    // Every element (dictionary: every value) of a collection value.
    void forEachElementOf(const TMBValue& collection, const std::function<void(const TMBValue&)>& body) const {
        forEachElement(collection, body);
    }

protected:
    void queueWorkingObjects(TMBTransactionWalk& walk) const override;
    void queueCommittedObjects(TMBTransactionWalk& walk) const override;
    virtual void forEachElement(const TMBValue& collection, const std::function<void(const TMBValue&)>& body) const = 0;
    virtual TMBValue copyCollection(const TMBValue& original, bool owning, bool mutableSide) const = 0;
    // What changes from one collection to the other, for collection observers (a setting here).
    virtual std::vector<TMBKeyValueChange> changesBetween(const TMBValue& from, const TMBValue& to) const;

    // Parent links and notifications of a change: elements leaving and entering the working collection.
    void unlinkLeaving(const TMBValue::Array& leaving);
    void linkEntering(const TMBValue::Array& entering);
    void notifyChanged(const TMBValue::Array& leaving, const TMBValue::Array& entering) const;

private:
    // Will-change of the key, and of each change for collection observers (kept for the did-change).
    void announceChanges(const TMBValue& from, const TMBValue& to);
};
