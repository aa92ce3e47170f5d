/*
 * Computes and verifies the checksum and CRC that guard a descriptor, working directly on its
 * bytes. Filling runs from setTag through setCRC to setChecksum, in that order because the
 * checksum covers the CRC fields stored before it. validateDescriptor goes the other way and
 * compares the checksum before it uses the CRC length. Both directions share computeChecksum and
 * UDF_crc_check, which reads tables built at compile time.
 */
#include "UDFTag.h"

#include <array>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "UDFDescriptorTagFields.h"
#include "UDFFieldReader.h"
#include "UDFFieldWriter.h"

namespace {

using Tag = UDFDescriptorTagFields;

// crcTables[m][v]: the CRC state after the byte v followed by m zero bytes, from a state of 0. The
// CRC is linear, so eight bytes fold into the state with eight independent look-ups.
constexpr int crcSlices = 8;
using CrcTables = std::array<std::array<uint16_t, 256>, crcSlices>;

// Row 0 is the bitwise CRC of a single byte; each further row carries the one before it over one
// more zero byte, so row m needs row m - 1 finished. For the byte 1, row 0 holds 0x1021 and row 1
// holds 0x2100 ^ tables[0][0x10] = 0x2100 ^ 0x1231 = 0x3331.
constexpr CrcTables makeCrcTables() {
    CrcTables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        tables[0][i] = crc;
    }
    for (int m = 1; m < crcSlices; ++m)
        for (unsigned i = 0; i < 256; ++i) {
            const uint16_t previous = tables[m - 1][i];
            tables[m][i] = static_cast<uint16_t>((previous << 8) ^ tables[0][previous >> 8]);
        }
    return tables;
}

constexpr CrcTables crcTables = makeCrcTables();

}  // namespace

uint16_t UDF_crc_check(std::span<const uint8_t> bytes) {
    const auto& t = crcTables;
    uint16_t crc = 0;
    std::size_t i = 0;
    for (; bytes.size() - i >= crcSlices; i += crcSlices) {
        const std::span<const uint8_t, crcSlices> p = bytes.subspan(i).first<crcSlices>();
        // The 16-bit state reaches only into the first two bytes, so only p[0] and p[1] are mixed
        // with it. p[0] has seven bytes behind it and takes row 7; p[7] has none and takes row 0.
        crc = static_cast<uint16_t>(t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]] ^
                                    t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
    }
    // The last bytes, at most seven, go through row 0 one at a time. An empty input skips both
    // loops and answers 0.
    for (; i < bytes.size(); ++i) crc = static_cast<uint16_t>((crc << 8) ^ t[0][((crc >> 8) ^ bytes[i]) & 0xFF]);
    return crc;
}

uint8_t computeChecksum(std::span<const uint8_t> tag) {
    if (tag.size() < Tag::length)
        TMB_FAIL_FUNCTION("TMBVirtualUDF", TMBFormat("Descriptor tag of %lu bytes", tag.size()));
    unsigned sum = 0;
    // The checksum byte itself is left out, so the result is the same before and after it is
    // stored.
    for (std::size_t i = 0; i < Tag::length; ++i)
        if (i != Tag::tagChecksum.offset) sum += tag[i];
    return static_cast<uint8_t>(sum);
}

void setChecksum(std::span<uint8_t> tag) { UDFFieldWriter::patch(tag, Tag::tagChecksum, computeChecksum(tag)); }

void setCRC(std::span<uint8_t> descriptor, uint16_t crcLength) {
    if (descriptor.size() < UDFTagLength + crcLength)
        TMB_FAIL_FUNCTION("TMBVirtualUDF", TMBFormat("CRC length %lu beyond descriptor of %lu bytes", crcLength,
                                                     descriptor.size()));
    UDFFieldWriter::patch(descriptor, Tag::descriptorCRCLength, crcLength);
    UDFFieldWriter::patch(descriptor, Tag::descriptorCRC, UDF_crc_check(descriptor.subspan(UDFTagLength, crcLength)));
    setChecksum(descriptor);
}

void setTag(std::span<uint8_t> descriptor, uint16_t tagIdentifier, uint32_t tagLocation, uint16_t descriptorVersion,
            uint16_t crcLength) {
    // Only room for the tag is checked here; a crcLength beyond the descriptor fails in setCRC,
    // after the fields below have been written.
    if (descriptor.size() < UDFTagLength) TMB_FAIL_FUNCTION("TMBVirtualUDF", "Descriptor shorter than its tag");
    UDFFieldWriter::patch(descriptor, Tag::tagIdentifier, tagIdentifier);
    UDFFieldWriter::patch(descriptor, Tag::descriptorVersion, descriptorVersion);
    UDFFieldWriter::patch(descriptor, Tag::reserved, 0);
    UDFFieldWriter::patch(descriptor, Tag::tagSerialNumber, 0);
    UDFFieldWriter::patch(descriptor, Tag::tagLocation, tagLocation);
    setCRC(descriptor, crcLength);
}

bool validateDescriptor(std::span<const uint8_t> descriptor, uint16_t expectedTagIdentifier) {
    if (descriptor.size() < UDFTagLength) return false;
    UDFFieldReader tag(descriptor);
    if (expectedTagIdentifier != 0 && tag.number(Tag::tagIdentifier) != expectedTagIdentifier) return false;
    if (computeChecksum(descriptor) != tag.number(Tag::tagChecksum)) return false;
    const uint16_t crcLength = tag.number(Tag::descriptorCRCLength);
    // A CRC length of 0 leaves no body to check, so the stored CRC is not compared.
    if (crcLength == 0) return true;
    if (descriptor.size() < UDFTagLength + crcLength) return false;
    return UDF_crc_check(descriptor.subspan(UDFTagLength, crcLength)) == tag.number(Tag::descriptorCRC);
}
