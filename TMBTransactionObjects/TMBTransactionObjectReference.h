#pragma once
// The one reference shared by the two twins of a transaction object: both twins, the storage
// records (one per merged description, in merged order), the class's shared descriptions,
// the pass counter value of its last visit and the context. The pair lives as a unit in one block
// (reference, records, mutable twin, immutable twin): retaining either twin (or one of its views)
// retains the reference, which owns both twins.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBTransactionClassProperties.h"
#include "TMBTransactionProperty.h"

class TMBTransactionObject;
class TMBTransactionContext;

class TMBTransactionObjectReference final : public TMBObject {
public:
    // Builds the reference, the records for the class's merged descriptions and both twins (bare
    // instances of the class) in one block.
    static TMBTransactionObjectReference* make(TMBTransactionContext* context, const TMBTransactionClass& objectClass);
    ~TMBTransactionObjectReference() override;
    static void operator delete(void* block) noexcept { ::operator delete(block); }
    std::string className() const override { return "TMBTransactionObjectReference"; }

    TMBTransactionObject* immutableObject() const { return immutableObject_; }
    TMBTransactionObject* mutableObject() const { return mutableObject_; }
    TMBTransactionContext* transactionContext() const { return context_.get(); }
    const TMBTransactionClassProperties& classProperties() const { return *classProperties_; }

    std::size_t propertyCount() const { return classProperties_->descriptions.size(); }
    TMBTransactionProperty& propertyAtIndex(std::size_t index) const {
        return *reinterpret_cast<TMBTransactionProperty*>(records() + index * TMBTransactionClassProperties::recordSize);
    }
    // Index by property name; -1 when there is none.
    int indexOfName(std::string_view name) const { return classProperties_->indexOfName(name); }

    uint32_t transactionID = 0;

    // The walks of Part commit/cancel/copy for this reference (each visits its records in order).
    void enterTransaction(TMBTransactionUndoAction* undoAction, TMBTransactionUndoAction* independentAction, TMBTransactionWalk& walk);
    void cancelTransaction(TMBTransactionWalk& walk);
    void clearAllProperties();

    // Registry links of the context (all references of a context form one list).
    TMBTransactionObjectReference* previousInContext = nullptr;
    TMBTransactionObjectReference* nextInContext = nullptr;

private:
    TMBTransactionObjectReference(TMBTransactionContext* context, TMBTransactionObject* immutableObject, TMBTransactionObject* mutableObject,
                                  const TMBTransactionClassProperties& classProperties);
    // The records follow the reference in its block.
    static std::size_t recordsOffset() {
        constexpr std::size_t alignment = alignof(std::max_align_t);
        return (sizeof(TMBTransactionObjectReference) + alignment - 1) / alignment * alignment;
    }
    std::byte* records() const {
        return reinterpret_cast<std::byte*>(const_cast<TMBTransactionObjectReference*>(this)) + recordsOffset();
    }

    TMBTransactionObject* immutableObject_;
    TMBTransactionObject* mutableObject_;
    TMBRef<TMBTransactionContext> context_;
    const TMBTransactionClassProperties* classProperties_;
};
