/*
 * Decodes run-length coded graphics objects, colours them with a palette and composes button
 * pictures into a page image. A page picks the buttons to show, takes the first cut of each
 * button's animation for the requested state, renders that cut to a picture of its own and blends
 * it onto the canvas. One run walker serves checking, index decoding and drawing, so all three
 * accept the same coded data. Pixels are 0xAARRGGBB words whose colours are not multiplied by
 * opacity.
 */
#include "TMDGraphicsRenderer.h"

#include <algorithm>

#include "TMBShared.h"
#include "TMDGraphicsFrame.h"
#include "TMDGraphicsFrameRoll.h"
#include "TMDGraphicsPalette.h"
#include "TMDObjectsStrings.h"

namespace {

// Reads one run: its length (0 = end of row) and palette index.
bool readRun(std::span<const uint8_t> data, std::size_t& position, uint32_t* length, uint8_t* index) {
    // Each byte is bounds-checked, so data that ends inside a run gives false and is never read
    // past its end.
    auto next = [&](uint8_t* byte) {
        if (position >= data.size()) return false;
        *byte = data[position++];
        return true;
    };
    uint8_t first;
    if (!next(&first)) return false;
    // A non-zero byte is a single pixel of that index.
    if (first != 0) {
        *length = 1;
        *index = first;
        return true;
    }
    uint8_t flags;
    if (!next(&flags)) return false;
    *index = 0;
    *length = flags & 0x3F;
    // Bit 0x40 extends the length from 6 to 14 bits: 00 05 is 5 pixels and 00 41 2C is 300 pixels,
    // both of index 0.
    if (flags & 0x40) {
        uint8_t low;
        if (!next(&low)) return false;
        *length = (*length << 8) | low;
    }
    // Bit 0x80 says that an index byte follows: 00 83 07 is 3 pixels of index 7. Without it the
    // index is 0.
    if (flags & 0x80 && !next(index)) return false;
    return true;
}

// Puts one colour over another in integer arithmetic. Half-opaque white 0x80FFFFFF over opaque
// black has opacity 128 + 127 = 255 and channels 255 * 128 / 255 = 128, giving 0xFF808080.
uint32_t blend(uint32_t over, uint32_t under) {
    uint32_t a = over >> 24;
    if (a == 255) return over;
    if (a == 0) return under;
    uint32_t ua = under >> 24;
    uint32_t outA = a + ua * (255 - a) / 255;
    if (outA == 0) return 0;
    uint32_t result = outA << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t o = (over >> shift) & 0xFF, u = (under >> shift) & 0xFF;
        uint32_t c = (o * a + u * ua * (255 - a) / 255) / outA;
        // The opacity was rounded down, so the quotient can pass 255: white at opacity 1 over
        // white at opacity 1 gives 509. Unclamped, it would spill into the next channel.
        result |= std::min<uint32_t>(c, 255) << shift;
    }
    return result;
}

// Bounding both sides also bounds the buffers that are allocated from them.
bool isObjectSize(uint32_t width, uint32_t height) {
    return width != 0 && height != 0 && width <= TMDGraphicsRenderer::maximumObjectSide &&
           height <= TMDGraphicsRenderer::maximumObjectSide;
}

// Hands every run of pixels to `draw(x, y, length, index)`; false, possibly after some runs, for a
// run that passes its row end or lies below the last row, or coded data that ends inside a run.
template <class Draw>
bool walkRuns(std::span<const uint8_t> codedPixels, uint32_t width, uint32_t height, Draw draw) {
    std::size_t position = 0;
    uint32_t x = 0, y = 0;
    while (position < codedPixels.size()) {
        uint32_t length = 0;
        uint8_t index = 0;
        if (!readRun(codedPixels, position, &length, &index)) return false;
        // Rows may end short and the last rows may be missing; those pixels are simply not drawn.
        // An end of row past the last row is accepted as long as no pixels follow it.
        if (length == 0) {  // end of row
            x = 0;
            ++y;
            continue;
        }
        // x never exceeds the width, so the subtraction cannot wrap. In a row 4 wide, a run of 2
        // at x = 3 is refused since one pixel is left.
        if (y >= height || length > width - x) return false;
        draw(x, y, length, index);
        x += length;
    }
    return true;
}

}  // namespace

// Drawing nothing turns the walk into a check of the whole data.
bool TMDGraphicsRenderer::runLengthFits(std::span<const uint8_t> codedPixels, uint32_t width, uint32_t height) {
    return isObjectSize(width, height) && walkRuns(codedPixels, width, height, [](uint32_t, uint32_t, uint32_t, uint8_t) {});
}

bool TMDGraphicsRenderer::decodeRunLength(std::span<const uint8_t> codedPixels, uint32_t width, uint32_t height,
                                          std::vector<uint8_t>* indexes) {
    if (!isObjectSize(width, height)) return false;
    // Filled first because runs need not cover every pixel. When the walk fails later, the runs
    // before the fault remain in the output.
    indexes->assign(std::size_t(width) * height, unsetIndex);
    return walkRuns(codedPixels, width, height, [&](uint32_t x, uint32_t y, uint32_t length, uint8_t index) {
        std::fill_n(indexes->begin() + std::ptrdiff_t(std::size_t(y) * width + x), length, index);
    });
}

bool TMDGraphicsRenderer::renderCut(const TMDGraphicsCut& cut, Picture* picture) {
    TMBRef<TMDGraphicsFrame> frame = cut.graphicsFrame();
    TMBRef<TMDGraphicsPalette> palette = cut.graphicsPalette();
    if (!frame || !palette) return false;
    TMBRef<TMDGraphicsFrameRoll> roll = TMBCast<TMDGraphicsFrameRoll>(frame->frameRoll());
    if (!roll) return false;
    TMBSize size = roll->framePixelSize();
    uint32_t width = uint32_t(size.width), height = uint32_t(size.height);
    TMBValue::Bytes codedPixels = frame->pixelData();
    // The whole object is checked before the picture is touched, so a false result leaves the
    // picture unchanged and the drawing walk below cannot stop halfway.
    if (!runLengthFits(codedPixels, width, height)) return false;
    std::array<uint32_t, TMDGraphicsPalette::maximumEntryCount> colours = palette->argbWords();
    // The unset index is drawn transparent whatever the palette holds for it.
    colours[unsetIndex] = 0;
    TMBRect crop = cut.frameCropBounds();
    uint32_t left = 0, top = 0, right = width, bottom = height;
    // A crop without area means the whole frame.
    if (crop.size.width > 0 && crop.size.height > 0) {
        // A negative origin is raised to 0 before the cast, as converting a negative float to
        // unsigned is undefined.
        left = std::min(width, uint32_t(std::max(0.0f, crop.origin.x)));
        top = std::min(height, uint32_t(std::max(0.0f, crop.origin.y)));
        // The 64-bit sum cannot wrap for a large crop. On a frame 100 wide, a crop at 80 of width
        // 50 ends at 100, so the picture is 20 wide.
        right = std::min<uint64_t>(width, uint64_t(left) + uint64_t(crop.size.width));
        bottom = std::min<uint64_t>(height, uint64_t(top) + uint64_t(crop.size.height));
    }
    picture->width = right - left;
    picture->height = bottom - top;
    // Pixels no run reaches keep the colour of the unset index; runs are drawn straight into the
    // picture, cut to the crop.
    picture->pixels.assign(std::size_t(picture->width) * picture->height, colours[unsetIndex]);
    walkRuns(codedPixels, width, height, [&](uint32_t x, uint32_t y, uint32_t length, uint8_t index) {
        uint32_t from = std::max(x, left), to = std::min(x + length, right);
        // Rejecting rows and runs outside the crop first keeps the unsigned subtractions below
        // from wrapping. With a crop from 15 to 25, a run of 20 at x = 10 fills 10 pixels from
        // picture column 0.
        if (y < top || y >= bottom || from >= to) return;
        std::fill_n(picture->pixels.begin() + std::ptrdiff_t(std::size_t(y - top) * picture->width + (from - left)), to - from,
                    colours[index]);
    });
    return true;
}

void TMDGraphicsRenderer::drawPicture(const Picture& picture, int64_t x, int64_t y, Picture& canvas) {
    // The rows and columns of the picture that land on the canvas.
    int64_t firstRow = std::max<int64_t>(0, -y), endRow = std::min<int64_t>(picture.height, int64_t(canvas.height) - y);
    // A picture 20 wide at x = 90 on a canvas 100 wide uses columns 0 to 9; at x = -3 it starts
    // with column 3. When it lies fully outside, the end is not above the start and nothing is
    // drawn.
    int64_t firstColumn = std::max<int64_t>(0, -x), endColumn = std::min<int64_t>(picture.width, int64_t(canvas.width) - x);
    for (int64_t row = firstRow; row < endRow; ++row)
        for (int64_t column = firstColumn; column < endColumn; ++column) {
            uint32_t& target = canvas.pixels[std::size_t(y + row) * canvas.width + std::size_t(x + column)];
            target = blend(picture.pixels[std::size_t(row) * picture.width + std::size_t(column)], target);
        }
}

TMBRef<TMDGraphicsCut> TMDGraphicsRenderer::firstCutOfButton(const TMDIGButton& button, ButtonState state) {
    TMBRef<TMDGraphicsTimeline> timeline = state == ButtonState::normal     ? button.normalAnimation()
                                           : state == ButtonState::selected ? button.selectedAnimation()
                                                                            : button.activatedAnimation();
    // A missing animation, one without steps and a first step without cuts all give an empty
    // reference, which renderPage treats as nothing to draw.
    if (!timeline || timeline->countOfSteps() == 0) return {};
    TMBRef<TMDGraphicsStep> step = timeline->objectInStepsAtIndex(0);
    return step->countOfCuts() ? step->objectInCutsAtIndex(0) : TMBRef<TMDGraphicsCut>();
}

bool TMDGraphicsRenderer::renderPage(const TMDIGPage& page, ButtonState state, uint32_t width, uint32_t height,
                                     Picture* canvas, TMBErrorRef* error) {
    canvas->width = width;
    canvas->height = height;
    // The canvas starts transparent, so earlier contents do not show through.
    canvas->pixels.assign(std::size_t(width) * height, 0);
    for (std::size_t g = 0; g < page.countOfButtonGroups(); ++g) {
        TMBRef<TMDIGButtonGroup> group = page.objectInButtonGroupsAtIndex(g);
        std::vector<TMBRef<TMDIGButton>> shown;
        if (TMBRef<TMDIGButton> enabled = group->defaultEnabledButton()) {
            shown.push_back(enabled);
        } else {
            for (const auto& [key, value] : group->buttons()->entries()) shown.push_back(TMBCast<TMDIGButton>(value.objectValue()));
            // Sorting by id fixes the drawing order, with higher ids on top where buttons overlap.
            std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a->buttonID() < b->buttonID(); });
        }
        for (const TMBRef<TMDIGButton>& button : shown) {
            TMBRef<TMDGraphicsCut> cut = firstCutOfButton(*button, state);
            if (!cut) continue;
            Picture picture;
            // One failing picture ends the whole page, and the canvas keeps what was drawn before
            // it. A cut without a frame, palette or frame roll is reported the same way.
            if (!renderCut(*cut, &picture))
                return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::buttonPictureUndecodable, button->buttonID()));
            TMBPoint origin = cut->framePixelOrigin();
            // Fractions of the origin are cut off toward zero.
            drawPicture(picture, int64_t(origin.x), int64_t(origin.y), *canvas);
        }
    }
    return true;
}
