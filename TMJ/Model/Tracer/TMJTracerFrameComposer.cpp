/*
 * Builds the output in stages: a base picture of converted frame pixels or opaque black, a
 * transparent overlay at video size that collects the button images, then the overlay drawn onto
 * the base. Button origins stay in video pixels throughout, because scaling is applied once, to
 * the finished overlay. No state is kept between calls.
 */
#include "TMJTracerFrameComposer.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {
constexpr uint32_t opaqueBlack = 0xFF000000;
}  // namespace

bool TMJTracerFrameComposer::composeFrame(const TMJTracerDemuxerImageRep* frame, uint32_t width, uint32_t height,
                                          const std::vector<TMJTracerButtonState>& buttonStates, uint32_t videoWidth,
                                          uint32_t videoHeight, TMDGraphicsRenderer::Picture* picture) {
    // A given frame sets the picture's size itself; the width and height arguments count only for
    // the black base.
    if (frame) {
        copyFrame(*frame, picture);
    } else {
        picture->width = width;
        picture->height = height;
        picture->pixels.assign(std::size_t(width) * height, opaqueBlack);
    }
    bool hasButtons = false;
    TMDGraphicsRenderer::Picture overlay{videoWidth, videoHeight, std::vector<uint32_t>(std::size_t(videoWidth) * videoHeight, 0)};
    for (const TMJTracerButtonState& state : buttonStates) {
        const TMDGraphicsRenderer::Picture* image = state.buttonImageRep();
        if (!image) continue;
        const TMBPoint origin = state.buttonImageOrigin();
        TMDGraphicsRenderer::drawPicture(*image, int64_t(origin.x), int64_t(origin.y), overlay);
        hasButtons = true;
    }
    // Without a button image the base is already the result, so scaling is skipped and cannot
    // fail.
    if (!hasButtons) return true;
    if (overlay.width != picture->width || overlay.height != picture->height) {
        TMDGraphicsRenderer::Picture scaled;
        // On failure the picture already holds the base, without buttons.
        if (!scalePicture(overlay, picture->width, picture->height, &scaled)) return false;
        overlay = std::move(scaled);
    }
    TMDGraphicsRenderer::drawPicture(overlay, 0, 0, *picture);
    return true;
}

void TMJTracerFrameComposer::copyFrame(const TMJTracerDemuxerImageRep& frame, TMDGraphicsRenderer::Picture* picture) {
    picture->width = frame.width();
    picture->height = frame.height();
    picture->pixels.resize(std::size_t(frame.width()) * frame.height());
    const uint8_t* rgba = frame.pixelData();
    // Reorders R, G, B, A bytes into one word: 11 22 33 FF becomes 0xFF112233.
    for (std::size_t i = 0; i < picture->pixels.size(); ++i, rgba += 4)
        picture->pixels[i] = uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
}

// 0xAARRGGBB words are B, G, R, A bytes in memory on the little-endian machines tamber runs on.
bool TMJTracerFrameComposer::scalePicture(const TMDGraphicsRenderer::Picture& from, uint32_t width, uint32_t height,
                                          TMDGraphicsRenderer::Picture* to) {
    SwsContext* scaler = sws_getContext(int(from.width), int(from.height), AV_PIX_FMT_BGRA, int(width), int(height), AV_PIX_FMT_BGRA,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return false;
    to->width = width;
    to->height = height;
    to->pixels.assign(std::size_t(width) * height, 0);
    const uint8_t* source[4] = {reinterpret_cast<const uint8_t*>(from.pixels.data()), nullptr, nullptr, nullptr};
    // Strides are in bytes and rows have no padding, so a width of 1920 gives 7680.
    const int sourceStrides[4] = {int(from.width * 4), 0, 0, 0};
    uint8_t* target[4] = {reinterpret_cast<uint8_t*>(to->pixels.data()), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {int(width * 4), 0, 0, 0};
    sws_scale(scaler, source, sourceStrides, 0, int(from.height), target, targetStrides);
    // The context belongs to this call alone and must be freed here.
    sws_freeContext(scaler);
    return true;
}
