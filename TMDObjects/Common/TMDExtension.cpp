/*
 * Builds an extension entry from two identifiers and a byte range.
 */
#include "TMDExtension.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDExtension)

TMBRef<TMDExtension> TMDExtension::extensionWithId1(uint32_t id1, uint32_t id2, std::span<const uint8_t> extensionBytes,
                                                    const TMBTransactionObject* rootObject) {
    TMBRef<TMDExtension> extension = createWithRootObject<TMDExtension>(rootObject);
    extension->setPrimitiveId1(id1);
    extension->setPrimitiveId2(id2);
    // Copies the range into a byte vector of its own, so the stored data does not depend on the
    // caller's buffer.
    extension->setPrimitiveExtensionData(TMBValue::Bytes(extensionBytes.begin(), extensionBytes.end()));
    return extension;
}
