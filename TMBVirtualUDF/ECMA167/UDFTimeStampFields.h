#pragma once
// Timestamp (ECMA-167 1/7.3): type and time zone (type in bits 12-15, the signed offset from UTC in
// minutes in bits 0-11), then the calendar fields and three fractions of a second.
#include "UDFField.h"

struct UDFTimeStampFields {
    static constexpr std::size_t length = 12;
    static constexpr UDFNumberField<uint16_t> typeAndTimezone{0};
    static constexpr UDFNumberField<int16_t> year{2};
    static constexpr UDFNumberField<uint8_t> month{4};
    static constexpr UDFNumberField<uint8_t> day{5};
    static constexpr UDFNumberField<uint8_t> hour{6};
    static constexpr UDFNumberField<uint8_t> minute{7};
    static constexpr UDFNumberField<uint8_t> second{8};
    static constexpr UDFNumberField<uint8_t> centiseconds{9};
    static constexpr UDFNumberField<uint8_t> hundredsOfMicroseconds{10};
    static constexpr UDFNumberField<uint8_t> microseconds{11};
};
