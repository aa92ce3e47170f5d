#pragma once
// Immutable rectangle (origin and size, 32-bit floats), storable in the model and in archives.
#include "TMBPoint.h"
#include "TMBSize.h"

struct TMBRect {
    TMBPoint origin;
    TMBSize size;
    static TMBRect rectWithX(float x, float y, float w, float h) { return {{x, y}, {w, h}}; }
    bool operator==(const TMBRect&) const = default;
    std::string description() const;
    std::size_t hash() const;
};
