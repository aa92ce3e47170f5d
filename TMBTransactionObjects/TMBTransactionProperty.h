#pragma once
// Storage record of one declared property of a twin pair: the committed value (read through the
// immutable twin), the working value (read and written through the mutable twin), the options with
// the modified bit, and the walks of commit, cancel, undo and copy. Records of one pair live in one
// block owned by the object reference; all record kinds have the same size.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TMBTransactionPropertyDescription.h"
#include "TMBValue.h"

class TMBTransactionObject;
class TMBTransactionObjectReference;
class TMBTransactionContext;
class TMBTransactionUndoAction;
class TMBTransactionCollectionViews;

// What the walks of commit, cancel and copy carry along.
struct TMBTransactionWalk {
    uint32_t transactionID = 0;
    std::vector<TMBTransactionObjectReference*> pending;  // references still to visit
    void visit(const TMBValue& value);                    // queues the value's pair when not yet visited
};

class TMBTransactionProperty {
public:
    TMBTransactionProperty(TMBTransactionObjectReference& reference, const TMBTransactionPropertyDescription& description);
    TMBTransactionProperty(const TMBTransactionProperty&) = delete;
    TMBTransactionProperty& operator=(const TMBTransactionProperty&) = delete;
    virtual ~TMBTransactionProperty();

    const TMBValue& immutableValue() const { return immutableValue_; }
    const TMBValue& mutableValue() const { return mutableValue_; }
    const TMBValue& valueForMutability(bool isMutable) const { return isMutable ? mutableValue_ : immutableValue_; }
    uint32_t propertyOptions() const { return options_; }
    bool isModified() const { return options_ & TMBPropertyModified; }
    bool isOwning() const { return !(options_ & TMBPropertyNonOwning); }
    TMBTransactionObjectReference& objectReference() const { return *reference_; }
    const TMBTransactionPropertyDescription& propertyDescription() const { return *description_; }
    const std::string& propertyName() const { return description_->propertyName(); }
    virtual const char* storageClassName() const = 0;

    // Reading: to-one records answer their value, collections a read-only view of the side.
    virtual TMBValue valueFromMutability(bool isMutable) = 0;
    // Writing the whole value (to-one: set; collections: replace all contents) with parent links.
    virtual void setMutableValue(const TMBValue& value) = 0;

    // Commit walk step for this record (Part of enterTransaction of the reference).
    void enterTransaction(TMBTransactionUndoAction* undoAction, TMBTransactionUndoAction* independentAction,
                          TMBTransactionWalk& walk);
    // Cancel walk step: revert, then queue the committed objects.
    void cancelTransaction(TMBTransactionWalk& walk);

    // committed := working; clears the state bits. Sends the will-change notification first.
    virtual void commitMutation() = 0;
    // working := committed (when modified); clears the state bits.
    virtual void revertMutation() = 0;
    // Exchanges the committed value with the atom's value (undo and redo).
    virtual void undoMutation(TMBValue& atomValue) = 0;
    // A value holding the committed state, for an undo atom.
    virtual TMBValue committedSnapshot() const = 0;
    virtual void postMutation() const;   // did-change notification on the immutable twin
    void willMutate() const;     // will-change notification on the immutable twin

    // Copying (Part of copy of the reference): queue/create copies, then fill from the original.
    virtual void forEachCommittedObject(const std::function<void(const TMBValue&)>& body) const = 0;
    virtual void copyObjectsFromProperty(const TMBTransactionProperty& original) = 0;
    // Reading an archive: the saved value becomes the working value (no parent-link maintenance) and
    // the record is marked modified; false when the value does not fit the record's kind.
    virtual bool decodeWorkingValue(const TMBValue& value) = 0;
    // Teardown of the whole tree: drops both values without notifications.
    virtual void clearValues();
    // Every object value of either side that the record holds with a count of its own.
    virtual void forEachRetainedValue(const std::function<void(const TMBValue&)>& body) const = 0;
    // The record's pair is going: the children it holds stop pointing back at it (their back-links
    // do not own the pair and would be left dangling).
    void cutChildrenBackLinks() const;

    // The serial number of the undo action that last took an atom of this record.
    uint32_t atomStamp() const { return atomStamp_; }
    void setAtomStamp(uint32_t stamp) { atomStamp_ = stamp; }

    void markModified() { options_ |= TMBPropertyModified; }
    void clearState() { options_ &= ~TMBPropertyModified; }

protected:
    virtual void queueWorkingObjects(TMBTransactionWalk& walk) const = 0;
    virtual void queueCommittedObjects(TMBTransactionWalk& walk) const = 0;
    TMBTransactionContext& context() const;
    // The twin of the same pair as a transaction object value, or the value itself.
    static TMBValue mutableTwinOf(const TMBValue& value);
    static TMBValue immutableTwinOf(const TMBValue& value);
    TMBValue substitutedValue(const TMBValue& value, bool owning, bool mutableSide) const;

    TMBValue immutableValue_, mutableValue_;
    uint32_t options_;
    uint32_t storageFlags_ = 0;  // kind-specific bookkeeping
    uint32_t atomStamp_ = 0;
    TMBTransactionObjectReference* reference_;
    const TMBTransactionPropertyDescription* description_;
    TMBTransactionCollectionViews* views_ = nullptr;  // collections only, created on first use
};
