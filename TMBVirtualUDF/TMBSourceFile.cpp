/*
 * Gives a source file its name and its lengths in sectors and bytes, and describes both lengths as
 * transaction properties.
 */
#include "TMBSourceFile.h"

#include "TMBtpd.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBSourceFile)

TMBTransactionPropertyDescriptions TMBSourceFile::transactionPropertyDescriptions() {
    // In Objective-C's property notation TQ is an unsigned 64-bit and TI an unsigned 32-bit
    // integer, R read-only and D dynamic.
    return {
        TMBtpd::property("byteLength").attributes("TQ,R,D"),
        TMBtpd::property("sectorLength").attributes("TI,R,D"),
    };
}

void TMBSourceFile::initWithVolume(TMBSourceVolume& volume, const std::string& fileName, uint32_t sectorLength,
                                   uint64_t byteLength) {
    TMBSourceNode::initWithVolume(volume, fileName);
    setPrimitiveSectorLength(sectorLength);
    setPrimitiveByteLength(byteLength);
}
