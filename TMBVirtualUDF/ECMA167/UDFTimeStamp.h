#pragma once
// UDF timestamps (ECMA-167 1/7.3, 12 bytes): type 1 (local time) with the offset from UTC in
// minutes, calendar fields and fractions of a second.
#include <cstdint>
#include <optional>

#include "TMBValue.h"
#include "UDFTimeStampFields.h"

struct isoTimeStamp {
    static constexpr std::size_t byteLength = UDFTimeStampFields::length;
    static constexpr int16_t unspecifiedOffset = -2047;

    uint16_t typeAndTimezone = 0;
    int16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t centiseconds = 0;
    uint8_t hundredsOfMicroseconds = 0;
    uint8_t microseconds = 0;

    static isoTimeStamp read(const uint8_t* bytes);
    void write(uint8_t* bytes) const;
    unsigned type() const { return typeAndTimezone >> 12; }
    // The signed 12-bit offset from UTC in minutes.
    int offsetMinutes() const;
};

// Writes the date as local time of this machine's time zone, type 1, with its offset.
void timeStampFromNSDate(uint8_t* timestamp, TMBValue::Date date);
// Writes the date as local time at the given offset from UTC (minutes), type 1.
void timeStampFromDateAtOffset(uint8_t* timestamp, TMBValue::Date date, int offsetMinutes);
// The offset from UTC in minutes of this machine's time zone at the date.
int localTimeZoneOffsetMinutes(TMBValue::Date date);
// Reads a timestamp; a year of 0 gives no date. A type 1 timestamp with a specified offset is local
// time at that offset and is converted to UTC.
std::optional<TMBValue::Date> NSDateFromTimeStamp(const uint8_t* timestamp);
