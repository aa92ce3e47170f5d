#pragma once
// A later display set of an interactive graphics epoch: the pages it changes and when.
#include "TMDIGPage.h"
#include "TMDObject.h"

class TMDIGUpdate : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDIGUpdate, TMDObject)
public:
    static TMBRef<TMDIGUpdate> updateWithRootObject(const TMBTransactionObject* rootObject) {
        return createWithRootObject<TMDIGUpdate>(rootObject);
    }
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, epoch, Epoch, TMBProperty::inverse("updates"))
    // Frames after the epoch start.
    TMB_PROPERTY(uint32_t, inTimeIndex, InTimeIndex)
    // Page id → the new version of the page.
    TMB_DICTIONARY_PROPERTY(TMDIGPage, pages, Pages)
    // The composition was an acquisition point.
    TMB_PROPERTY(bool, shouldAcquire, ShouldAcquire)
};
