/*
 * Converts between microsecond time points, the value model's dates and 12-byte UDF timestamps.
 * Writing shifts the moment by the zone offset, splits it into days, seconds and fractions with
 * floorDivide, and stores the fields through isoTimeStamp::write. Reading runs the same steps
 * backwards through isoTimeStamp::read and daysFromCivil, then takes the offset off again. Floor
 * division keeps the fractions and the second of the day non-negative for moments before 1970.
 */
#include "UDFTimeStamp.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "UDFFieldReader.h"
#include "UDFFieldWriter.h"
#include "UDFTimeStampFields.h"

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    // The year is counted from March, which puts the leap day at its end, so January and February
    // belong to the year before. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    // The divisions take out the leap days already passed in the 400-year era, so that dividing by
    // 365 gives the year within it.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// Rounds towards minus infinity where plain division rounds towards zero: floorDivide(-1, 1000000)
// is -1, which leaves a fraction of 999999.
int64_t floorDivide(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

UDFTimePoint timePointFromDate(TMBValue::Date date) {
    return UDFTimePoint(std::chrono::microseconds(std::llround(date.secondsSince1970 * 1e6)));
}

TMBValue::Date dateFromTimePoint(UDFTimePoint time) {
    const int64_t micros = time.time_since_epoch().count();
    const int64_t seconds = floorDivide(micros, 1'000'000);
    const int64_t fraction = micros - seconds * 1'000'000;
    // Adds the fraction up from the same three parts a timestamp stores: 123456 microseconds are
    // 12 hundredths, 34 ten-thousandths and 56 millionths.
    const double fractionSeconds = (fraction / 10000) * 0.01 + (fraction / 100 % 100) * 0.0001 + (fraction % 100) * 0.000001;
    return TMBValue::Date{static_cast<double>(seconds) + fractionSeconds};
}

int localTimeZoneOffsetMinutes(UDFTimePoint time) {
    // Floors rather than truncates, so a moment before 1970 falls in the second that contains it.
    // The offset is the one in force at that moment, daylight saving included, and 0 when the
    // conversion fails.
    auto seconds = static_cast<time_t>(std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count());
    struct tm local {};
    if (!localtime_r(&seconds, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

isoTimeStamp isoTimeStamp::read(Bytes bytes) {
    using Fields = UDFTimeStampFields;
    UDFFieldReader fields(bytes);
    isoTimeStamp t;
    t.typeAndTimezone = fields.number(Fields::typeAndTimezone);
    t.year = fields.number(Fields::year);
    t.month = fields.number(Fields::month);
    t.day = fields.number(Fields::day);
    t.hour = fields.number(Fields::hour);
    t.minute = fields.number(Fields::minute);
    t.second = fields.number(Fields::second);
    t.centiseconds = fields.number(Fields::centiseconds);
    t.hundredsOfMicroseconds = fields.number(Fields::hundredsOfMicroseconds);
    t.microseconds = fields.number(Fields::microseconds);
    return t;
}

void isoTimeStamp::write(MutableBytes bytes) const {
    using Fields = UDFTimeStampFields;
    UDFFieldWriter fields(Fields::length);
    fields.number(Fields::typeAndTimezone, typeAndTimezone);
    fields.number(Fields::year, year);
    fields.number(Fields::month, month);
    fields.number(Fields::day, day);
    fields.number(Fields::hour, hour);
    fields.number(Fields::minute, minute);
    fields.number(Fields::second, second);
    fields.number(Fields::centiseconds, centiseconds);
    fields.number(Fields::hundredsOfMicroseconds, hundredsOfMicroseconds);
    fields.number(Fields::microseconds, microseconds);
    const std::vector<uint8_t> written = fields.take();
    std::copy(written.begin(), written.end(), bytes.begin());
}

int isoTimeStamp::offsetMinutes() const {
    int offset = typeAndTimezone & 0x0FFF;
    // Extends the sign of the 12-bit value: 0xF88 is 3976, and 3976 - 4096 = -120 minutes.
    return offset >= 0x800 ? offset - 0x1000 : offset;
}

void timeStampFromTimePoint(isoTimeStamp::MutableBytes timestamp, UDFTimePoint time, int offsetMinutes) {
    // The shift to local time comes first, so that the date and the time of day below are both
    // local. One microsecond before 1970 at offset 0 gives day -1 and second 86399, which is
    // 1969-12-31 23:59:59.
    auto micros = time.time_since_epoch().count() + int64_t{offsetMinutes} * 60'000'000;
    int64_t seconds = floorDivide(micros, 1'000'000);
    auto fraction = static_cast<unsigned>(micros - seconds * 1'000'000);
    int64_t days = floorDivide(seconds, 86400);
    auto secondOfDay = static_cast<unsigned>(seconds - days * 86400);
    int64_t year;
    unsigned month, day;
    civilFromDays(days, year, month, day);

    isoTimeStamp t;
    // Type 1 goes into the top four bits and the offset into the low twelve as two's complement:
    // 60 gives 0x103C, -120 gives 0x1F88.
    t.typeAndTimezone = static_cast<uint16_t>((1u << 12) | (static_cast<unsigned>(offsetMinutes) & 0x0FFF));
    t.year = static_cast<int16_t>(year);
    t.month = static_cast<uint8_t>(month);
    t.day = static_cast<uint8_t>(day);
    t.hour = static_cast<uint8_t>(secondOfDay / 3600);
    t.minute = static_cast<uint8_t>(secondOfDay / 60 % 60);
    t.second = static_cast<uint8_t>(secondOfDay % 60);
    t.centiseconds = static_cast<uint8_t>(fraction / 10000);
    t.hundredsOfMicroseconds = static_cast<uint8_t>(fraction / 100 % 100);
    t.microseconds = static_cast<uint8_t>(fraction % 100);
    t.write(timestamp);
}

void timeStampFromLocalTime(isoTimeStamp::MutableBytes timestamp, UDFTimePoint time) {
    timeStampFromTimePoint(timestamp, time, localTimeZoneOffsetMinutes(time));
}

std::optional<UDFTimePoint> timePointFromTimeStamp(isoTimeStamp::Bytes timestamp) {
    isoTimeStamp t = isoTimeStamp::read(timestamp);
    if (t.year == 0) return std::nullopt;
    int64_t seconds = daysFromCivil(t.year, t.month, t.day) * 86400 + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 +
                      t.second;
    // Local time minus its offset is UTC, so 12:00 at +60 becomes 11:00. Other types and an
    // unspecified offset leave the fields unshifted, as if they were UTC already.
    if (t.type() == 1 && t.offsetMinutes() != isoTimeStamp::unspecifiedOffset) seconds -= int64_t{t.offsetMinutes()} * 60;
    const int64_t fraction = t.centiseconds * 10000 + t.hundredsOfMicroseconds * 100 + t.microseconds;
    return UDFTimePoint(std::chrono::microseconds(seconds * 1'000'000 + fraction));
}
