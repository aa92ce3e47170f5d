#pragma once
// Draws decoded graphics into ARGB pictures: run-length decoding of object pixels (every run kept
// inside its row and every row inside the object), palette lookup, and menu pages with all their
// buttons in one state.
#include <cstdint>
#include <span>
#include <vector>

#include "TMBError.h"
#include "TMDGraphicsCut.h"
#include "TMDIGPage.h"

class TMDGraphicsRenderer {
public:
    enum class ButtonState { normal, selected, activated };
    // Objects larger than this in either direction are refused.
    static constexpr uint32_t maximumObjectSide = 4096;
    // Palette index of pixels the coded data leaves out.
    static constexpr uint8_t unsetIndex = 0xFF;

    // A picture of 0xAARRGGBB words, row by row.
    struct Picture {
        uint32_t width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };

    // Whether coded pixels fit a width × height object: no run passes its row end, no row lies
    // beyond the height, the size is within bounds. Nothing is decoded or allocated.
    static bool runLengthFits(std::span<const uint8_t> codedPixels, uint32_t width, uint32_t height);
    // The palette indexes of a width × height object; false where `runLengthFits` is.
    static bool decodeRunLength(std::span<const uint8_t> codedPixels, uint32_t width, uint32_t height,
                                std::vector<uint8_t>* indexes);
    // The picture of a cut's frame through its palette (crop applied); false when the frame's
    // pixels are invalid.
    static bool renderCut(const TMDGraphicsCut& cut, Picture* picture);
    // Draws the picture at (x, y) onto the canvas, blending by its alpha; parts outside are cut off.
    static void drawPicture(const Picture& picture, int64_t x, int64_t y, Picture& canvas);
    // The page on a transparent canvas of the given size, each button group showing its default
    // enabled button (or all its buttons when it has none) in the state; false with an error when a
    // button picture is invalid.
    static bool renderPage(const TMDIGPage& page, ButtonState state, uint32_t width, uint32_t height, Picture* canvas,
                           TMBErrorRef* error);
    // The first image of a button's animation for the state, or none.
    static TMBRef<TMDGraphicsCut> firstCutOfButton(const TMDIGButton& button, ButtonState state);
};
