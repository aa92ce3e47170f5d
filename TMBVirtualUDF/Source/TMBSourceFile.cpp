/*
 * Records name and lengths as given; the two lengths are not compared, so callers must pass a
 * matching pair.
 */
#include "TMBSourceFile.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBSourceFile)

void TMBSourceFile::initWithVolume(TMBSourceVolume& volume, const std::string& fileName, uint32_t sectorLength,
                                   uint64_t byteLength) {
    TMBSourceNode::initWithVolume(volume, fileName);
    setPrimitiveSectorLength(sectorLength);
    setPrimitiveByteLength(byteLength);
}
