#pragma once
// Descriptor tags (ECMA-167 3/7.2): the 16-bit CRC-CCITT of the descriptor body, the tag checksum,
// filling a tag and validating a descriptor read from outside.
#include <cstdint>
#include <span>

#include "UDFDescriptorTagFields.h"

inline constexpr std::size_t UDFTagLength = UDFDescriptorTagFields::length;

// CRC-ITU-T (polynomial 0x1021, initial value 0, no final inversion, most significant bit first).
uint16_t UDF_crc_check(std::span<const uint8_t> bytes);

// The sum modulo 256 of tag bytes 0 to 3 and 5 to 15; a tag under 16 bytes is a programming error.
uint8_t computeChecksum(std::span<const uint8_t> tag);
void setChecksum(std::span<uint8_t> tag);

// Stores the CRC length, the CRC of the crcLength bytes behind the tag, and the checksum. The
// descriptor must hold 16 + crcLength bytes.
void setCRC(std::span<uint8_t> descriptor, uint16_t crcLength);
// Stores identifier, version and location (serial number 0), then setCRC.
void setTag(std::span<uint8_t> descriptor, uint16_t tagIdentifier, uint32_t tagLocation, uint16_t descriptorVersion,
            uint16_t crcLength);

// True when the identifier matches (an expected identifier of 0 takes any), the checksum matches and
// the CRC over the CRC length matches; false for a descriptor too short for its tag or CRC length.
bool validateDescriptor(std::span<const uint8_t> descriptor, uint16_t expectedTagIdentifier);
