#pragma once
// One run of sectors of a UDF source file: where it lies (relative to the volume's fileSectorBase),
// how many sectors and bytes it holds; it produces its bytes straight from the volume's driver.
#include <cstdint>

#include "TMBDataProducer.h"
#include "TMBDataProductionSourceProtocol.h"
#include "TMBTransactionObject.h"

class TMBSourceUDFFile;
class TMBSourceUDFVolume;

class TMBSourceUDFExtent : public TMBTransactionObject, public TMBDataProductionSourceProtocol {
    TMB_TRANSACTION_CLASS(TMBSourceUDFExtent, TMBTransactionObject)
public:
    TMB_PROPERTY_READONLY(uint64_t, byteLength, ByteLength)
    TMB_PROPERTY_READONLY(uint32_t, sectorLength, SectorLength)
    TMB_PROPERTY_READONLY(uint32_t, sectorOffset, SectorOffset)
    // The file whose fileExtents hold the extent (set when the file takes it).
    TMB_DECLARE_PROPERTY_READONLY(TMBValue, extentFile)
    TMBRef<TMBSourceUDFFile> extentFile() const;

    static TMBRef<TMBSourceUDFExtent> extentWithVolume(TMBSourceUDFVolume& volume, uint32_t sectorOffset,
                                                       uint32_t sectorLength, uint64_t byteLength);

    // A fresh producer of the extent's bytes.
    TMBRef<TMBDataProducer> dataProducer();
    // Orders by sector offset, then sector length; nothing orders after.
    int compareUsingSectorOffset(const TMBSourceUDFExtent* other) const;

    // Reads a partial head sector and a partial tail sector through a scratch sector, and every
    // whole sector between them with one driver call straight into the buffer.
    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) override;
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer*) override { return byteLength(); }
};
