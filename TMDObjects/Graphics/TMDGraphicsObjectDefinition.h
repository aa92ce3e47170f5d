#pragma once
// The fields of an object definition segment (once its fragments are joined): one version of a
// graphics object, its size and its run-length coded pixels.
#include <cstdint>
#include <vector>

struct TMDGraphicsObjectDefinition {
    uint16_t objectID = 0;
    uint8_t version = 0;
    uint16_t xSize = 0, ySize = 0;
    std::vector<uint8_t> objectData;  // the coded pixels
    bool operator==(const TMDGraphicsObjectDefinition&) const = default;
};
