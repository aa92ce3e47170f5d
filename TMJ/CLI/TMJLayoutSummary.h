#pragma once
// What `tamber layout` shows: the volume an extraction of the source would write (its identifier and
// arranged layout in sector order, with the arrangement's problems), printed as text or as one JSON
// object.
#include <string>

#include "TMJVolumeLayout.h"

struct TMJLayoutSummary {
    std::string volumeIdentifier;
    TMJVolumeLayout layout;

    std::string text() const;
    // One JSON object, indented, with a final line break.
    std::string json() const;
};
