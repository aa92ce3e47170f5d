/*
 * Fills a fixed-size, big-endian file image in which the title count is the only variable field.
 */
#include "TMJPromiserCPSUnitBD.h"

#include "TMBByteWriter.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJPromiserCPSUnitBD)

TMBRef<TMJPromiserCPSUnitBD> TMJPromiserCPSUnitBD::promiserWithTitleCount(uint32_t titleCount, TMBVirtualUDFVolume& volume) {
    return promiserInVolume<TMJPromiserCPSUnitBD>(volume, fileTypeName, 0, fileDataWithTitleCount(titleCount), 0);
}

TMBValue::Bytes TMJPromiserCPSUnitBD::fileDataWithTitleCount(uint32_t titleCount) {
    TMBByteWriter writer;
    // The full length is laid down first because the patches below write into bytes that already
    // exist.
    writer.zeros(usageFileByteLength);
    writer.patchU16be(0, 0x0001);
    writer.patchU16be(16, 0x0101);
    writer.patchU16be(18, 0x0100);
    writer.patchU16be(20, 0x0084);
    writer.patchU16be(22, 0x0710);
    // The field is 16 bits wide, so the count must not exceed 65535.
    writer.patchU16be(24, static_cast<uint16_t>(titleCount));
    return writer.take();
}
