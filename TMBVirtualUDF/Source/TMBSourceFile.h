#pragma once
// A file of a source volume: its byte length, the number of 2048-byte sectors it occupies, and a
// data producer for its bytes (none on this base class).
#include <cstdint>
#include <string>

#include "TMBDataProducer.h"
#include "TMBSourceNode.h"

class TMBSourceFile : public TMBSourceNode {
    TMB_TRANSACTION_CLASS(TMBSourceFile, TMBSourceNode)
public:
    static constexpr uint64_t sectorSize = 2048;

    TMB_PROPERTY_READONLY(uint64_t, byteLength, ByteLength)
    TMB_PROPERTY_READONLY(uint32_t, sectorLength, SectorLength)

    // Sectors for a byte length, kept to 32 bits.
    static uint32_t sectorLengthForByteLength(uint64_t byteLength) {
        return static_cast<uint32_t>((byteLength + sectorSize - 1) / sectorSize);
    }

    TMBSourceFile* asFile() override { return this; }
    // A fresh producer for the whole file, or null; the caller releases it when done.
    virtual TMBRef<TMBDataProducer> dataProducer() { return nullptr; }

protected:
    void initWithVolume(TMBSourceVolume& volume, const std::string& fileName, uint32_t sectorLength, uint64_t byteLength);
};
