/*
 * Binds a view to one twin of the pair that owns its record and forwards reference counting to
 * that pair, so holding a view in use also keeps its record's owner alive.
 */
#include "TMBTransactionCollectionView.h"

#include "TMBTransactionCollectionProperty.h"
#include "TMBTransactionObjectReference.h"

TMBTransactionObject* TMBTransactionCollectionView::boundObject() const {
    TMBTransactionObjectReference& reference = property_->objectReference();
    return isMutable_ ? reference.mutableObject() : reference.immutableObject();
}

void TMBTransactionCollectionView::retain() const noexcept { property_->objectReference().retain(); }

void TMBTransactionCollectionView::release() const noexcept { property_->objectReference().release(); }

long TMBTransactionCollectionView::retainCount() const noexcept { return property_->objectReference().retainCount(); }
