#pragma once
// What `tamber layout` shows: the volume an extraction of the source would write, or a job's arranged
// volume (its identifier and arranged layout in sector order, with the problems found and, for a job,
// its placement groups), printed as text or as one JSON object.
#include <string>

#include "TMJVolumeLayout.h"

struct TMJLayoutSummary {
    std::string volumeIdentifier;
    TMJVolumeLayout layout;
    // A job's layout also lists its placement groups.
    bool showsGroups = false;

    std::string text() const;
    // One JSON object, indented, with a final line break.
    std::string json() const;
};
