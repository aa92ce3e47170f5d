#pragma once
// Builds the bytes of an image's preamble (volume recognition, volume descriptors, integrity,
// anchor, metadata file, file set, directories and file entries) or postamble (metadata mirror,
// reserve descriptors, anchors) from an image layout.
#include <cstdint>
#include <span>
#include <vector>

#include "TMBVirtualUDFImageLayout.h"

class TMBVirtualUDFAmbleWriter {
public:
    // Sectors 0 to preambleSectors - 1 of the image.
    static std::vector<uint8_t> makeUDFPreamble(const TMBVirtualUDFImageLayout& layout, uint32_t preambleSectors);
    // Sectors layout.mirrorEntrySector to totalSectors - 1 of the image.
    static std::vector<uint8_t> makeUDFPostamble(const TMBVirtualUDFImageLayout& layout);

private:
    TMBVirtualUDFAmbleWriter(const TMBVirtualUDFImageLayout& layout, uint32_t firstSector, uint32_t sectorCount);

    // The buffer's sector (an absolute sector number inside this amble).
    std::span<uint8_t> sector(uint32_t absoluteSector, uint32_t count = 1);
    void copyBytes(uint32_t absoluteSector, const std::vector<uint8_t>& bytes, uint32_t sectorLimit);
    void writeDirectoryArea(uint32_t areaStart);

    const TMBVirtualUDFImageLayout& layout_;
    uint32_t firstSector_;
    std::vector<uint8_t> buffer_;
};
