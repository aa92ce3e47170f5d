#pragma once
// Character set specification, charspec (ECMA-167 1/7.2.1): its type and 63 bytes of information,
// "OSTA Compressed Unicode" with type 0 (CS0) on a UDF volume.
#include "UDFField.h"

struct UDFCharacterSetFields {
    static constexpr std::size_t length = 64;
    static constexpr UDFNumberField<uint8_t> characterSetType{0};
    static constexpr UDFByteField characterSetInformation{1, 63};
};
