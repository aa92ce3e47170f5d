#pragma once
// The fields of a palette definition segment: one version of a palette and the entries it sets.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TMDGraphicsPaletteDefinition {
    static constexpr std::size_t entryByteLength = 5;  // entry id, Y, Cr, Cb, transparency

    uint8_t paletteID = 0;
    uint8_t version = 0;
    // The entries one after the other; only whole entries are written.
    std::vector<uint8_t> entries;
    bool operator==(const TMDGraphicsPaletteDefinition&) const = default;
};
