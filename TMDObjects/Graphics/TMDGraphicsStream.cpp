/*
 * Converts 90 kHz time stamps to video frame indexes and totals the time indexes of the epochs.
 * Both conversions turn ticks into seconds, multiply by the rate chosen by the frame rate code,
 * and share one clamp. The key path lists tie the derived values to the properties they are
 * computed from.
 */
#include "TMDGraphicsStream.h"

#include <cmath>

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsStream)

double TMDGraphicsStream::frameRateForCode(uint32_t code) {
    switch (code) {
        case 1: return 24000.0 / 1001.0;
        case 3: return 25.0;
        case 4: return 30000.0 / 1001.0;
        case 6: return 50.0;
        case 7: return 60000.0 / 1001.0;
        default: return 24.0;
    }
}

static uint32_t clampedFrameIndex(double frames) {
    // The negated test also catches NaN, whose cast to uint32_t would be undefined, as would one
    // beyond the range.
    if (!(frames > 0)) return 0;
    if (frames >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(frames);
}

uint32_t TMDGraphicsStream::frameIndexForTimeStamp(uint64_t timeStamp) const {
    // At code 1 a frame lasts 3753.75 ticks, so time stamp 3753 rounds to frame 1 here but floors
    // to frame 0 below.
    return clampedFrameIndex(std::round(double(timeStamp) / 90000.0 * videoFrameRate()));
}

uint32_t TMDGraphicsStream::frameIndexFloorForTimeStamp(uint64_t timeStamp) const {
    return clampedFrameIndex(std::floor(double(timeStamp) / 90000.0 * videoFrameRate()));
}

uint64_t TMDGraphicsStream::streamTimeLength() const {
    uint64_t length = 0;
    for (std::size_t i = 0; i < countOfEpochs(); ++i) {
        TMBRef<TMDGraphicsEpoch> epoch = objectInEpochsAtIndex(i);
        length += uint64_t(epoch->inStreamTimeIndex()) + epoch->outTimeIndex();
    }
    return length;
}

std::vector<std::string> TMDGraphicsStream::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    if (key == "videoFrameRate") return {"videoFrameRateCode"};
    if (key == "streamTimeLength") return {"epochs"};
    return {};
}
