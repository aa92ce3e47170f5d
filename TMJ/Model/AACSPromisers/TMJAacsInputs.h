#pragma once
// What the AACS files of a job take from its authoring information and index: the title count, the
// first play and top menu titles, the volume ISAN, the managed copy URI and the disc's layer count.
#include <cstdint>
#include <string>

struct TMJAacsInputs {
    uint32_t titleCount = 0;
    bool hasFirstPlayTitle = false;
    bool hasTopMenuTitle = false;
    std::string volumeISAN;
    std::string managedCopyURI;
    uint32_t layerCount = 1;
};
