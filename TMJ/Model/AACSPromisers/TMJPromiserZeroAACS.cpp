/*
 * Creates promisers on layer 0 that hold a fully allocated zero buffer and differ only in their
 * file type.
 */
#include "TMJPromiserZeroAACS.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJPromiserZeroAACS)

TMBRef<TMJPromiserZeroAACS> TMJPromiserZeroAACS::promiserWithFileType(const std::string& fileType,
                                                                      TMBVirtualUDFVolume& volume) {
    return promiserInVolume<TMJPromiserZeroAACS>(volume, fileType, 0, TMBValue::Bytes(zeroFileByteLength, 0), 0);
}
