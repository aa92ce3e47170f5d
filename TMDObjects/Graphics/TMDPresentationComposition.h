#pragma once
// The fields of a presentation composition segment: what a subtitle display set shows, with which
// palette.
#include <cstdint>
#include <vector>

#include "TMDGraphicsComposition.h"

struct TMDPresentationComposition {
    TMDGraphicsCompositionDescriptor descriptor;
    bool paletteUpdated = false;  // the set only changes the palette
    uint8_t paletteID = 0;
    std::vector<TMDGraphicsCompositionObject> compositionObjects;  // at most 255
    bool operator==(const TMDPresentationComposition&) const = default;
};
