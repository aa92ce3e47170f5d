/*
 * Describes one run of sectors and reads its bytes on request. A producer made here has the extent
 * as its source, and produceDataInBuffer translates a byte range into sector reads. The driver is
 * reached through the owning file and its volume, so an extent can be read only after a file has
 * taken it. Sector positions become absolute only at that point, by adding the volume's
 * fileSectorBase.
 */
#include "TMBSourceUDFExtent.h"

#include <algorithm>
#include <array>
#include <span>

#include "TMBFailure.h"
#include "TMBSourceDataProducer.h"
#include "TMBSourceUDFFile.h"
#include "TMBSourceUDFVolume.h"
#include "UDFDriver.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBSourceUDFExtent)

TMBRef<TMBSourceUDFExtent> TMBSourceUDFExtent::extentWithVolume(TMBSourceUDFVolume& volume, uint32_t sectorOffset,
                                                                uint32_t sectorLength, uint64_t byteLength) {
    TMBRef<TMBSourceUDFExtent> extent = createWithRootObject<TMBSourceUDFExtent>(&volume);
    extent->setPrimitiveSectorOffset(sectorOffset);
    extent->setPrimitiveSectorLength(sectorLength);
    extent->setPrimitiveByteLength(byteLength);
    return extent;
}

TMBRef<TMBSourceUDFFile> TMBSourceUDFExtent::extentFile() const {
    return primitiveObjectForKey<TMBSourceUDFFile>("extentFile");
}

TMBRef<TMBDataProducer> TMBSourceUDFExtent::dataProducer() {
    return TMBSourceDataProducer::dataProducerWithDataByteLength(byteLength(), this);
}

// Extents with equal offset and length compare as equal even if their byte lengths differ.
int TMBSourceUDFExtent::compareUsingSectorOffset(const TMBSourceUDFExtent* other) const {
    if (!other) return -1;
    if (sectorOffset() != other->sectorOffset()) return sectorOffset() < other->sectorOffset() ? -1 : 1;
    if (sectorLength() != other->sectorLength()) return sectorLength() < other->sectorLength() ? -1 : 1;
    return 0;
}

// With 2048-byte sectors, offset 3000 and length 6000 start 952 bytes into sector 1. The head
// gives 1096 bytes, two whole sectors give 4096 and the tail gives the remaining 808. False means
// that no driver could be reached or a read failed; the buffer may then be partly filled.
bool TMBSourceUDFExtent::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer*) {
    constexpr uint64_t sector = UDFDriver::sectorSize;
    if (offset + length > byteLength())
        TMB_FAIL("TMBSourceUDFExtent", "produceDataInBuffer:requestedByteLength:requestedByteOffset:dataProducer:",
                 "Requested byte length exceeds extent length");
    TMBRef<TMBSourceUDFFile> file = extentFile();
    TMBRef<TMBSourceVolume> sourceVolume = file ? file->volume() : nullptr;
    TMBSourceUDFVolume* volume = sourceVolume ? sourceVolume->asUDFVolume() : nullptr;
    TMBRef<UDFDriver> driver = volume ? volume->driver() : nullptr;
    if (!driver) return false;
    std::span<uint8_t> bytes(static_cast<uint8_t*>(buffer), length);
    uint32_t absolute = volume->fileSectorBase() + sectorOffset() + static_cast<uint32_t>(offset / sector);
    std::array<uint8_t, UDFDriver::sectorSize> scratch;
    uint64_t remaining = length;
    // The minimum covers a request that ends within its first sector: offset 100 and length 50
    // copy 50 bytes, leave nothing over, and both later steps are skipped.
    if (const uint64_t head = offset % sector; head != 0 && remaining > 0) {
        if (!driver->readFromSector(absolute, scratch, nullptr)) return false;
        const uint64_t count = std::min(remaining, sector - head);
        std::ranges::copy(std::span(scratch).subspan(head, count), bytes.begin());
        bytes = bytes.subspan(count);
        remaining -= count;
        ++absolute;
    }
    // After the head step the position is on a sector boundary, which is what allows reading
    // directly into the caller's buffer.
    if (const uint64_t whole = remaining / sector; whole > 0) {
        if (!driver->readFromSector(absolute, bytes.first(whole * sector), nullptr)) return false;
        bytes = bytes.subspan(whole * sector);
        remaining -= whole * sector;
        absolute += static_cast<uint32_t>(whole);
    }
    // Going through scratch keeps the rest of the last sector from being written past the end of
    // the caller's buffer.
    if (remaining > 0) {
        if (!driver->readFromSector(absolute, scratch, nullptr)) return false;
        std::ranges::copy(std::span(scratch).first(remaining), bytes.begin());
    }
    return true;
}
