/*
 * Builds and tears down a twin pair together with the reference they share, all in one heap block:
 * the reference first, then one fixed-size record per declared property, then the mutable and the
 * immutable twin. make() sizes the block and constructs the twins, and the constructor then adds
 * the records and registers with the context. Transaction calls are passed on to the records in
 * declaration order. Destruction leaves the context first, then cuts links from children, and
 * after that destroys records and twins.
 */
#include "TMBTransactionObjectReference.h"

#include <cstddef>
#include <new>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBTransactionArrayProperty.h"
#include "TMBTransactionContext.h"
#include "TMBTransactionDictionaryProperty.h"
#include "TMBTransactionObject.h"
#include "TMBTransactionObjectProperty.h"
#include "TMBTransactionRootObject.h"
#include "TMBTransactionSetProperty.h"

// Records are placed at a fixed stride, so a storage class larger than recordSize would overwrite
// the record after it. A new storage class needs the same check.
static_assert(sizeof(TMBTransactionObjectProperty) <= TMBTransactionClassProperties::recordSize);
static_assert(sizeof(TMBTransactionArrayProperty) <= TMBTransactionClassProperties::recordSize);
static_assert(sizeof(TMBTransactionSetProperty) <= TMBTransactionClassProperties::recordSize);
static_assert(sizeof(TMBTransactionDictionaryProperty) <= TMBTransactionClassProperties::recordSize);

namespace {
// The storage class follows the kind bits: array, else set, else dictionary, else to-one.
TMBTransactionProperty* constructRecord(void* where, TMBTransactionObjectReference& reference,
                                        const TMBTransactionPropertyDescription& description) {
    uint32_t options = description.propertyOptions();
    if (options & TMBPropertyArray) return new (where) TMBTransactionArrayProperty(reference, description);
    if (options & TMBPropertySet) return new (where) TMBTransactionSetProperty(reference, description);
    if (options & TMBPropertyDictionary) return new (where) TMBTransactionDictionaryProperty(reference, description);
    return new (where) TMBTransactionObjectProperty(reference, description);
}
}  // namespace

TMBTransactionObjectReference* TMBTransactionObjectReference::make(TMBTransactionContext* context, const TMBTransactionClass& objectClass) {
    if (!context || !objectClass.isConcrete())
        TMB_FAIL("TMBTransactionObjectReference", "initWithContext:immutableObject:mutableObject:",
                 "Object reference cannot have nil context, immutable object or mutable object");
    // The block comes from plain operator new, which is told no alignment, so a stricter class
    // could not be placed in it correctly.
    const std::size_t alignment = objectClass.instanceAlignment();
    if (alignment > alignof(std::max_align_t))
        TMB_FAIL("TMBTransactionObjectReference", "initWithContext:immutableObject:mutableObject:",
                 TMBFormat("Class “%@” needs a larger alignment than allocations give", objectClass.name()));
    const TMBTransactionClassProperties& properties = objectClass.properties();
    const std::size_t recordsEnd = recordsOffset() + properties.descriptions.size() * TMBTransactionClassProperties::recordSize;
    // Offsets are rounded up to the twin's alignment. With records ending at 200, alignment 16 and
    // instance size 48, the first twin starts at 208, the stride is 48, the second twin starts at
    // 256 and the block takes 304 bytes.
    const std::size_t twinOffset = (recordsEnd + alignment - 1) / alignment * alignment;
    const std::size_t twinStride = (objectClass.instanceSize() + alignment - 1) / alignment * alignment;
    auto* block = static_cast<std::byte*>(::operator new(twinOffset + 2 * twinStride));
    // Null until constructed, so the handler below can tell which twins exist: if the second
    // constructor throws, just the first twin is destroyed.
    TMBTransactionObject* mutableObject = nullptr;
    TMBTransactionObject* immutableObject = nullptr;
    try {
        mutableObject = objectClass.constructAt(block + twinOffset);
        immutableObject = objectClass.constructAt(block + twinOffset + twinStride);
        // The reference sits at the start of the block, so its address is also the one to free. It
        // comes last because it takes both finished twins.
        return new (block) TMBTransactionObjectReference(context, immutableObject, mutableObject, properties);
    } catch (...) {
        if (immutableObject) immutableObject->~TMBTransactionObject();
        if (mutableObject) mutableObject->~TMBTransactionObject();
        ::operator delete(block);
        throw;
    }
}

TMBTransactionObjectReference::TMBTransactionObjectReference(TMBTransactionContext* context, TMBTransactionObject* immutableObject,
                                                             TMBTransactionObject* mutableObject,
                                                             const TMBTransactionClassProperties& classProperties)
    : immutableObject_(immutableObject), mutableObject_(mutableObject), context_(context), classProperties_(&classProperties) {
    const std::size_t count = classProperties_->descriptions.size();
    // Record i belongs to description i, and lookup by index relies on this order.
    for (std::size_t i = 0; i < count; ++i)
        constructRecord(records() + i * TMBTransactionClassProperties::recordSize, *this, classProperties_->descriptions[i]);
    // Registration waits until every record is built, so the context does not get a reference with
    // unconstructed records.
    context->registerReference(this);
}

TMBTransactionObjectReference::~TMBTransactionObjectReference() {
    TMBTransactionContext* context = context_.get();
    bool isRoot = context->mutableRootObject() == mutableObject_;
    // The context hears of the root's end while the records and twins are still intact.
    if (isRoot) context->rootWillGoAway();
    context->unregisterReference(this);
    // Children point back here without owning, so those pointers would dangle once the twins are
    // gone. This is a loop of its own so that all records are still alive while links are cut.
    for (std::size_t i = 0, n = propertyCount(); i < n; ++i) propertyAtIndex(i).cutChildrenBackLinks();
    // Placement new requires explicit destructor calls. The test comes before the decrement, so
    // three records go as 2, 1, 0 and the unsigned index never wraps inside the body.
    for (std::size_t i = propertyCount(); i-- > 0;) propertyAtIndex(i).~TMBTransactionProperty();
    // The twins live in this reference's block, which operator delete frees after this destructor.
    immutableObject_->~TMBTransactionObject();
    mutableObject_->~TMBTransactionObject();
}

void TMBTransactionObjectReference::enterTransaction(TMBTransactionUndoAction* undoAction, TMBTransactionUndoAction* independentAction,
                                                     TMBTransactionWalk& walk) {
    // Stamped before the records are entered, so anything they reach during the walk already finds
    // this object carrying the walk's ID.
    transactionID = walk.transactionID;
    for (std::size_t i = 0, n = propertyCount(); i < n; ++i) propertyAtIndex(i).enterTransaction(undoAction, independentAction, walk);
}

void TMBTransactionObjectReference::cancelTransaction(TMBTransactionWalk& walk) {
    // A cancel stamps the object too, with the ID of the cancelling walk.
    transactionID = walk.transactionID;
    for (std::size_t i = 0, n = propertyCount(); i < n; ++i) propertyAtIndex(i).cancelTransaction(walk);
}

// Empties the records but leaves them constructed and the object registered, so the destructor can
// still run over them afterwards.
void TMBTransactionObjectReference::clearAllProperties() {
    for (std::size_t i = 0, n = propertyCount(); i < n; ++i) propertyAtIndex(i).clearValues();
}
