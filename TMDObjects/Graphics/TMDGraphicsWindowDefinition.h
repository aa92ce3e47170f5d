#pragma once
// The windows of a window definition segment: the areas of the graphics plane that compositions
// draw into. The window record is also part of the effect sequences of menu pages, so it shares
// this header.
#include <cstdint>
#include <vector>

struct TMDGraphicsWindow {
    uint8_t windowID = 0;
    uint16_t xPosition = 0, yPosition = 0;
    uint16_t xSize = 0, ySize = 0;
    bool operator==(const TMDGraphicsWindow&) const = default;
};

struct TMDGraphicsWindowDefinition {
    std::vector<TMDGraphicsWindow> windows;  // at most 255
    bool operator==(const TMDGraphicsWindowDefinition&) const = default;
};
