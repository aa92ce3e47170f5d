#pragma once
// The picture the tracer's player shows: the decoded frame with the images of the menu's button
// states drawn over it. Button images lie on the video's own pixel grid and are scaled with the
// frame when the player shows it smaller.
#include <cstdint>
#include <vector>

#include "TMDGraphicsRenderer.h"
#include "TMJTracerButtonState.h"
#include "TMJTracerDemuxerImageRep.h"

class TMJTracerFrameComposer {
public:
    // The frame (black at width × height when there is none) with the button states drawn over it,
    // their positions on a video of videoWidth × videoHeight pixels. False when the buttons cannot be
    // scaled to the frame.
    static bool composeFrame(const TMJTracerDemuxerImageRep* frame, uint32_t width, uint32_t height,
                             const std::vector<TMJTracerButtonState>& buttonStates, uint32_t videoWidth, uint32_t videoHeight,
                             TMDGraphicsRenderer::Picture* picture);

private:
    static void copyFrame(const TMJTracerDemuxerImageRep& frame, TMDGraphicsRenderer::Picture* picture);
    static bool scalePicture(const TMDGraphicsRenderer::Picture& from, uint32_t width, uint32_t height, TMDGraphicsRenderer::Picture* to);
};
