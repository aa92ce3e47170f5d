#pragma once
// The two parts that presentation and interactive compositions share: the descriptor of the video
// and of the composition's place in its epoch, and the composition object that places (and may
// crop) a graphics object in a window.
#include <cstdint>

struct TMDGraphicsCompositionDescriptor {
    enum State : uint8_t { normalCase = 0, acquisitionPoint = 1, epochStart = 2, epochContinue = 3 };

    uint16_t videoXSize = 0, videoYSize = 0;
    uint8_t videoFrameRate = 0;    // the frame rate code, 4 bits
    uint16_t compositionNumber = 0;
    uint8_t compositionState = 0;  // 2 bits, State
    bool startsEpoch() const { return compositionState == epochStart || compositionState == epochContinue; }
    bool operator==(const TMDGraphicsCompositionDescriptor&) const = default;
};

struct TMDGraphicsCompositionObject {
    uint16_t objectID = 0;
    uint8_t windowID = 0;
    bool cropped = false;
    bool forcedOn = false;
    uint16_t xPosition = 0, yPosition = 0;
    // Only when cropped.
    uint16_t cropXPosition = 0, cropYPosition = 0;
    uint16_t cropXSize = 0, cropYSize = 0;
    bool operator==(const TMDGraphicsCompositionObject&) const = default;
};
