#pragma once
// The timing of a clip for playback: frame rate and size of its video stream and the presentation
// range (90 kHz PTS, source packets) and frame count of one of its STC sequences.
#include <cstdint>
#include <optional>

#include "TMBRef.h"

class TMDClipInfoFile;
class TMDClipVideoStream;

class TMJTracerClipTiming {
public:
    // None when the STC id names no sequence of the clip.
    static std::optional<TMJTracerClipTiming> timingWithClipInfo(const TMDClipInfoFile& clipInfo,
                                                                 const TMDClipVideoStream& videoStream, uint32_t stcID);
    // Frames per second of a frame-rate code, and the frame size of a video format.
    static double frameRateForCode(uint32_t frameRateCode);
    static void getFrameSizeForFormat(uint32_t videoFormat, uint32_t* width, uint32_t* height);

    // Frames in a span of 90 kHz ticks, rounded down or up and kept to 32 bits; a span within a
    // millionth of a frame of a whole number of frames counts as that number, so that floating-point
    // error of the 1001-based rates never adds or drops a frame.
    uint32_t wholeFramesInTicks(uint64_t ticks) const;
    uint32_t startedFramesInTicks(uint64_t ticks) const;

    double frameRate() const { return frameRate_; }
    double frameInterval() const { return 1.0 / frameRate_; }
    uint32_t frameWidth() const { return frameWidth_; }
    uint32_t frameHeight() const { return frameHeight_; }
    uint64_t presentationInPts() const { return presentationInPts_; }
    uint64_t presentationOutPts() const { return presentationOutPts_; }
    uint64_t presentationInPacket() const { return presentationInPacket_; }
    uint64_t presentationOutPacket() const { return presentationOutPacket_; }
    uint32_t presentationFrameCount() const { return presentationFrameCount_; }

private:
    double frameRate_ = 24;
    uint32_t frameWidth_ = 1920, frameHeight_ = 1080;
    uint64_t presentationInPts_ = 0, presentationOutPts_ = 0;
    uint64_t presentationInPacket_ = 0, presentationOutPacket_ = 0;
    uint32_t presentationFrameCount_ = 0;
};
