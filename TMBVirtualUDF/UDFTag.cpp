/*
 * Writes and verifies the tag at the start of a UDF descriptor, which carries a CRC of the bytes
 * after the tag and a checksum of the tag itself. Writing runs from setTag through setCRC to
 * setChecksum, and the descriptor body must be complete before it starts. Validation tests the
 * checksum before it relies on the CRC length stored in the tag.
 */
#include "UDFTag.h"

#include <array>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "UDFLittleEndian.h"

namespace {

// Builds the table for a CRC with polynomial 0x1021, high bit first. Entry 1 starts as 0x0100,
// reaches 0x8000 after seven shifts, and the eighth shifts that bit out and leaves 0x1021.
constexpr std::array<uint16_t, 256> makeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> crcTable = makeCrcTable();

}  // namespace

uint16_t UDF_crc_check(const uint8_t* buffer, std::size_t start, std::size_t length) {
    uint16_t crc = 0;
    const uint8_t* p = buffer + start;
    for (std::size_t i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc << 8) ^ crcTable[((crc >> 8) ^ p[i]) & 0xFF]);
    return crc;
}

// Sums the 16 tag bytes modulo 256, leaving out byte 4 because the result is stored there.
uint8_t computeChecksum(const uint8_t* tag) {
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4) sum += tag[i];
    return static_cast<uint8_t>(sum);
}

void setChecksum(uint8_t* tag) { tag[4] = computeChecksum(tag); }

void setCRC(std::span<uint8_t> descriptor, uint16_t crcLength) {
    if (descriptor.size() < UDFTagLength + crcLength)
        TMB_FAIL_FUNCTION("TMBVirtualUDF", TMBFormat("CRC length %lu beyond descriptor of %lu bytes", crcLength,
                                                     descriptor.size()));
    uint8_t* tag = descriptor.data();
    UDFPutU16(tag + 10, crcLength);
    UDFPutU16(tag + 8, UDF_crc_check(tag, UDFTagLength, crcLength));
    // The checksum covers the CRC and its length in bytes 8 to 11, so it has to be computed after
    // both are written.
    setChecksum(tag);
}

void setTag(std::span<uint8_t> descriptor, uint16_t tagIdentifier, uint32_t tagLocation, uint16_t descriptorVersion,
            uint16_t crcLength) {
    if (descriptor.size() < UDFTagLength) TMB_FAIL_FUNCTION("TMBVirtualUDF", "Descriptor shorter than its tag");
    uint8_t* tag = descriptor.data();
    UDFPutU16(tag, tagIdentifier);
    UDFPutU16(tag + 2, descriptorVersion);
    tag[5] = 0;
    UDFPutU16(tag + 6, 0);
    UDFPutU32(tag + 12, tagLocation);
    setCRC(descriptor, crcLength);
}

bool validateDescriptor(std::span<const uint8_t> descriptor, uint16_t expectedTagIdentifier) {
    if (descriptor.size() < UDFTagLength) return false;
    const uint8_t* tag = descriptor.data();
    // An expected identifier of 0 accepts a tag of whatever kind.
    if (expectedTagIdentifier != 0 && UDFGetU16(tag) != expectedTagIdentifier) return false;
    if (computeChecksum(tag) != tag[4]) return false;
    uint16_t crcLength = UDFGetU16(tag + 10);
    // A CRC length of 0 means there is no body CRC to compare, so the checksum alone decides.
    if (crcLength == 0) return true;
    if (descriptor.size() < UDFTagLength + crcLength) return false;
    return UDF_crc_check(tag, UDFTagLength, crcLength) == UDFGetU16(tag + 8);
}
