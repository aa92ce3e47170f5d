#pragma once
// A minimal tree root for the virtual volume tests: it holds one volume.
#include "TMBTransactionRootObject.h"
#include "TMBVirtualUDFVolume.h"

class TMBVirtualUDFTestRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFTestRoot, TMBTransactionRootObject)
public:
    TMB_OBJECT_PROPERTY(TMBVirtualUDFVolume, volume, Volume)
};
