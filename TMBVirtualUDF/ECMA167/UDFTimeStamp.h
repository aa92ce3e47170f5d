#pragma once
// UDF timestamps (ECMA-167 1/7.3, 12 bytes): type 1 (local time) with the offset from UTC in
// minutes, calendar fields and fractions of a second; moments are std::chrono time points to the
// microsecond.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "TMBValue.h"
#include "UDFTimeStampFields.h"

// A moment as a timestamp holds it: microseconds since 1970-01-01 00:00 UTC.
using UDFTimePoint = std::chrono::sys_time<std::chrono::microseconds>;

struct isoTimeStamp {
    static constexpr std::size_t byteLength = UDFTimeStampFields::length;
    static constexpr int16_t unspecifiedOffset = -2047;
    using Bytes = std::span<const uint8_t, byteLength>;
    using MutableBytes = std::span<uint8_t, byteLength>;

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

    static isoTimeStamp read(Bytes bytes);
    void write(MutableBytes bytes) const;
    unsigned type() const { return typeAndTimezone >> 12; }
    // The signed 12-bit offset from UTC in minutes.
    int offsetMinutes() const;
};

// A date of the value model as a time point (rounded to the microsecond), and back.
UDFTimePoint timePointFromDate(TMBValue::Date date);
TMBValue::Date dateFromTimePoint(UDFTimePoint time);
// Writes the time as local time of this machine's time zone, type 1, with its offset.
void timeStampFromLocalTime(isoTimeStamp::MutableBytes timestamp, UDFTimePoint time);
// Writes the time as local time at the given offset from UTC (minutes), type 1.
void timeStampFromTimePoint(isoTimeStamp::MutableBytes timestamp, UDFTimePoint time, int offsetMinutes);
// The offset from UTC in minutes of this machine's time zone at the time.
int localTimeZoneOffsetMinutes(UDFTimePoint time);
// Reads a timestamp; a year of 0 gives no time. A type 1 timestamp with a specified offset is local
// time at that offset and is converted to UTC.
std::optional<UDFTimePoint> timePointFromTimeStamp(isoTimeStamp::Bytes timestamp);
