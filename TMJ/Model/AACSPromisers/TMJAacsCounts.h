#pragma once
// The per-layer counts of the AACS files of an arranged volume: for each layer, one content hash table
// entry per stream file segment that lies on it (in disc order) and the hash units (96 sectors) those
// entries cover. A partial last hash unit of a stream file counts as a unit.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TMBVirtualUDFVolume;
class TMBVirtualUDFFileSegment;

class TMJAacsCounts {
public:
    static constexpr uint32_t hashUnitSectors = 96;
    static constexpr uint32_t maximumEntryCount = 0xFFFF;

    // One segment of a stream file in the layer's content hash table.
    struct Entry {
        uint32_t clipNumber = 0;
        uint32_t firstHashUnit = 0;  // within the clip
        uint32_t hashUnitCount = 0;
    };
    struct Layer {
        std::vector<Entry> entries;
        uint32_t hashUnitCount = 0;
        uint32_t entryCount() const { return static_cast<uint32_t>(entries.size()); }
    };

    // The counts of the volume's current arrangement for a disc of layerCount layers (1 or 2): a segment
    // lies on layer 1 when the layer break is placed at or before its first sector. None, with a text
    // naming the stream file, when a stream cannot be listed (a name that is not a clip number, a segment
    // without a hash unit of its own, more entries than a certificate holds).
    static std::optional<TMJAacsCounts> countsForVolume(TMBVirtualUDFVolume& volume, uint32_t layerCount,
                                                        std::string* errorText);

    uint32_t layerCount() const { return static_cast<uint32_t>(layers_.size()); }
    // Layer 0 or 1; a layer the disc does not have is empty.
    const Layer& layer(uint32_t layerIndex) const;
    uint32_t totalHashUnitCount() const;

    // The hash units of a file that begin before its relative sector: sectors / 96 rounded up.
    static uint32_t hashUnitsBefore(uint32_t relativeSector);

private:
    static bool addSegment(TMBVirtualUDFFileSegment& segment, Layer& layer, std::string* errorText);
    std::vector<Layer> layers_;
};
