#pragma once
// One entry of an extension data block: two identifiers and the entry's data bytes, kept verbatim.
#include <cstdint>
#include <span>
#include <vector>

#include "TMDObject.h"

class TMDExtension : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDExtension, TMDObject)
public:
    TMB_PROPERTY(uint32_t, id1, Id1)
    TMB_PROPERTY(uint32_t, id2, Id2)
    TMB_PROPERTY(TMBValue::Bytes, extensionData, ExtensionData)

    static TMBRef<TMDExtension> extensionWithId1(uint32_t id1, uint32_t id2, std::span<const uint8_t> extensionBytes,
                                                 const TMBTransactionObject* rootObject);
};
