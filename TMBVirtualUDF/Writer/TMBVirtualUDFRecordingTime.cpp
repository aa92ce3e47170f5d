/*
 * Picks the time source of an arrangement: the epoch variable when it parses, otherwise the system
 * clock. The environment is read anew at each call, so time and offset agree only while the
 * variable stays unchanged between the two calls.
 */
#include "TMBVirtualUDFRecordingTime.h"

#include <charconv>
#include <chrono>
#include <cstdlib>

#include "TMBVirtualUDFStrings.h"
#include "UDFTimeStamp.h"

std::optional<std::string> TMBVirtualUDFRecordingTime::epochText() {
    const char* text = std::getenv(epochVariable);
    if (!text || !*text) return std::nullopt;
    return std::string(text);
}

std::optional<int64_t> TMBVirtualUDFRecordingTime::epochFromText(std::string_view text) {
    int64_t seconds = 0;
    const char* end = text.data() + text.size();
    // For a signed type from_chars accepts a leading minus, so asking for a digit first is what
    // refuses "-5" and "-0".
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    auto [stop, failure] = std::from_chars(text.data(), end, seconds);
    // In "12x" parsing stops before the end; a number too large for int64_t is reported as a
    // failure.
    if (failure != std::errc() || stop != end || seconds > latestEpoch) return std::nullopt;
    return seconds;
}

TMBValue::Date TMBVirtualUDFRecordingTime::arrangementTime(std::string* problem) {
    if (std::optional<std::string> text = epochText()) {
        if (std::optional<int64_t> seconds = epochFromText(*text)) return TMBValue::Date{static_cast<double>(*seconds)};
        if (problem) *problem = TMBVirtualUDFStrings::table().format(TMBVirtualUDFMessage::invalidSourceDateEpoch, *text, latestEpoch);
    }
    return TMBValue::Date{std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()};
}

int TMBVirtualUDFRecordingTime::offsetMinutesAt(TMBValue::Date date) {
    std::optional<std::string> text = epochText();
    // A malformed value falls through to the local offset, matching the clock time that
    // arrangementTime uses then.
    if (text && epochFromText(*text)) return 0;
    return localTimeZoneOffsetMinutes(timePointFromDate(date));
}
