#pragma once
// The time an arranged image records in its descriptors and the offset from UTC they carry:
// SOURCE_DATE_EPOCH when the environment sets it (in UTC, so that an image is byte-identical from
// run to run and from machine to machine), otherwise the current time in this machine's time zone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "TMBValue.h"

class TMBVirtualUDFRecordingTime {
public:
    static constexpr const char* epochVariable = "SOURCE_DATE_EPOCH";
    // The last second a timestamp's four-digit year reaches: 9999-12-31 23:59:59 UTC.
    static constexpr int64_t latestEpoch = 253402300799;

    // The time of an arrangement made now. A malformed SOURCE_DATE_EPOCH leaves the current time
    // and sets `problem` to a message that names the value.
    static TMBValue::Date arrangementTime(std::string* problem);
    // The offset from UTC in minutes written with a recording time: 0 while SOURCE_DATE_EPOCH is
    // set, otherwise this machine's offset at that date.
    static int offsetMinutesAt(TMBValue::Date date);
    // A SOURCE_DATE_EPOCH value: decimal seconds since 1970-01-01 00:00:00 UTC, 0 to latestEpoch.
    static std::optional<int64_t> epochFromText(std::string_view text);

private:
    // The variable's text; none when it is unset or empty.
    static std::optional<std::string> epochText();
};
