#pragma once
// What `tamber layout` shows: the volume an extraction of the source would write, or a job's arranged
// volume (its identifier and arranged layout in sector order, with the arrangement's problems, the
// warnings about what the copy carries over from the source as it is, and, for a job, its placement
// groups), printed as text or as one JSON object.
#include <string>
#include <vector>

#include "TMJVolumeLayout.h"

struct TMJLayoutSummary {
    std::string volumeIdentifier;
    TMJVolumeLayout layout;
    // A job's layout also lists its placement groups.
    bool showsGroups = false;
    // Listed first among the problems, as warnings that name no node; each names its file.
    std::vector<std::string> sourceWarnings;

    // The source warnings, then the layout's problems.
    std::vector<TMJVolumeLayout::Problem> problems() const;
    std::string text() const;
    // One JSON object, indented, with a final line break.
    std::string json() const;
};
