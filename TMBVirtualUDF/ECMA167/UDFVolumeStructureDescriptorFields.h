#pragma once
// Volume structure descriptor (ECMA-167 2/9.1): one sector of the volume recognition sequence
// naming its standard ("BEA01", "NSR03", "TEA01").
#include "UDFField.h"

struct UDFVolumeStructureDescriptorFields {
    static constexpr std::size_t length = 7;
    static constexpr UDFNumberField<uint8_t> structureType{0};
    static constexpr UDFByteField standardIdentifier{1, 5};
    static constexpr UDFNumberField<uint8_t> structureVersion{6};
};
