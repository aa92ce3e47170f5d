#pragma once
// A decoded graphics stream of a clip: the video geometry and frame rate of its first composition
// and its epochs, with the conversion of 90 kHz time stamps to video frame indexes.
#include <vector>

#include "TMBKeyValueDependencies.h"
#include "TMDElementaryStream.h"
#include "TMDGraphicsEpoch.h"
#include "TMDGraphicsSegment.h"

class TMDGraphicsStream : public TMDElementaryStream, public TMBKeyValueDependencies {
    TMB_TRANSACTION_CLASS(TMDGraphicsStream, TMDElementaryStream)
public:
    // The segments of one display set in stream order, without its end segment.
    using DisplaySet = std::vector<TMDGraphicsSegmentRef>;

    TMB_ARRAY_PROPERTY(TMDGraphicsEpoch, epochs, Epochs, TMBProperty::inverse("stream"))
    // The first composition of the stream continued an epoch.
    TMB_PROPERTY(bool, shouldContinue, ShouldContinue)
    TMB_PROPERTY(uint32_t, videoPixelWidth, VideoPixelWidth)
    TMB_PROPERTY(uint32_t, videoPixelHeight, VideoPixelHeight)
    TMB_PROPERTY(uint32_t, videoFrameRateCode, VideoFrameRateCode)

    TMDGraphicsStream* asGraphicsStream() override { return this; }

    // Frames per second of the frame rate code (24 for unknown codes).
    double videoFrameRate() const { return frameRateForCode(videoFrameRateCode()); }
    static double frameRateForCode(uint32_t code);
    // The frame index of a 90 kHz time stamp: nearest frame, or the frame it falls in, clamped to
    // 0..4294967295.
    uint32_t frameIndexForTimeStamp(uint64_t timeStamp) const;
    uint32_t frameIndexFloorForTimeStamp(uint64_t timeStamp) const;
    // Sum over the epochs of their start plus their out time index.
    uint64_t streamTimeLength() const;
    std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;
};
