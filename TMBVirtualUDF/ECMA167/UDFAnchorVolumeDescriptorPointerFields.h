/*
 * Compile-time layout of a 512-byte structure that holds two 8-byte extents, each available whole
 * or as separate length and location numbers.
 */
#pragma once
// Anchor volume descriptor pointer (ECMA-167 3/10.2): where the main and the reserve volume
// descriptor sequences lie.
#include "UDFAllocationDescriptorFields.h"

struct UDFAnchorVolumeDescriptorPointerFields {
    static constexpr std::size_t length = 512;
    static constexpr UDFByteField mainVolumeDescriptorSequenceExtent{16, UDFExtentAddressFields::length};
    static constexpr UDFByteField reserveVolumeDescriptorSequenceExtent{24, UDFExtentAddressFields::length};
    // Nested offsets add up: the main extent starts at 16, so its length is at 16 + 0 and its
    // location at 16 + 4 = 20; the reserve pair lands at 24 and 28.
    static constexpr UDFNumberField<uint32_t> mainSequenceLength =
        mainVolumeDescriptorSequenceExtent.at(UDFExtentAddressFields::extentLength);
    static constexpr UDFNumberField<uint32_t> mainSequenceLocation =
        mainVolumeDescriptorSequenceExtent.at(UDFExtentAddressFields::extentLocation);
    static constexpr UDFNumberField<uint32_t> reserveSequenceLength =
        reserveVolumeDescriptorSequenceExtent.at(UDFExtentAddressFields::extentLength);
    static constexpr UDFNumberField<uint32_t> reserveSequenceLocation =
        reserveVolumeDescriptorSequenceExtent.at(UDFExtentAddressFields::extentLocation);
};
