/*
 * Works out which hash units each stream file segment covers and on which layer, for sizing the
 * AACS files. It walks the volume's nodes in order, picks a layer for each stream segment by its
 * first sector, and adds an entry to that layer. The counts are built in a local object, so a
 * failure part way returns none rather than partial counts.
 */
#include "TMJAacsCounts.h"

#include <algorithm>

#include "TMBShared.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFLayerBreak.h"
#include "TMBVirtualUDFVolume.h"
#include "TMDContent.h"
#include "TMJStrings.h"

namespace {

// Where layer 1 begins in the arrangement: the layer break's sector once it is placed.
std::optional<uint32_t> layer1Start(TMBVirtualUDFVolume& volume, uint32_t layerCount) {
    // A single-layer disc ignores any layer break. Without a start for layer 1, every segment
    // counts on layer 0.
    if (layerCount < 2) return std::nullopt;
    for (const TMBRef<TMBVirtualUDFNode>& node : volume.volumeNodes())
        if (node->asLayerBreak()) return node->sectorStart();
    return std::nullopt;
}

}  // namespace

std::optional<TMJAacsCounts> TMJAacsCounts::countsForVolume(TMBVirtualUDFVolume& volume, uint32_t layerCount,
                                                            std::string* errorText) {
    TMJAacsCounts counts;
    // A layer count of 0 is treated as 1, and anything above 2 as 2.
    counts.layers_.resize(layerCount < 2 ? 1 : 2);
    const std::optional<uint32_t> layerBreak = layer1Start(volume, layerCount);
    for (const TMBRef<TMBVirtualUDFNode>& node : volume.volumeNodes()) {
        TMBVirtualUDFFileSegment* segment = node->asFileSegment();
        TMBRef<TMBVirtualUDFFile> file = segment ? segment->segmentedFile() : nullptr;
        if (!file || !file->isTransportStream()) continue;
        // Only the first sector decides: with the break at 5000, a segment starting at 5000 is on
        // layer 1 and one starting at 4999 on layer 0.
        const bool onLayer1 = layerBreak && segment->sectorStart() >= *layerBreak;
        if (!addSegment(*segment, counts.layers_[onLayer1 ? 1 : 0], errorText)) return std::nullopt;
    }
    for (uint32_t index = 0; index < counts.layerCount(); ++index) {
        const uint32_t entries = counts.layers_[index].entryCount();
        // Exactly 65535 entries still pass; 65536 fail.
        if (entries <= maximumEntryCount) continue;
        if (errorText) *errorText = TMJStrings::table().format(TMJMessage::aacsTooManySegments, index, entries);
        return std::nullopt;
    }
    return counts;
}

bool TMJAacsCounts::addSegment(TMBVirtualUDFFileSegment& segment, Layer& layer, std::string* errorText) {
    TMBRef<TMBVirtualUDFFile> file = segment.segmentedFile();
    const uint32_t clipNumber = TMDContent::fileNumberFromFileName(file->nodeName(), nullptr);
    if (clipNumber == TMBNotFound32) {
        if (errorText) *errorText = TMJStrings::table().format(TMJMessage::aacsStreamNotClip, file->nodeName());
        return false;
    }
    // Each segment covers the units that begin within it; the unit that straddles a segment's end
    // belongs to that segment, a partial last unit of the file included.
    const uint32_t first = hashUnitsBefore(segment.relativeSectorOffset());
    const uint64_t segmentEnd = static_cast<uint64_t>(segment.relativeSectorOffset()) + segment.sectorLength();
    // The end is summed in 64 bits so it cannot wrap, then limited to the file's length so that no
    // units beyond the file are counted.
    const uint32_t end = hashUnitsBefore(static_cast<uint32_t>(std::min<uint64_t>(segmentEnd, file->sectorLength())));
    // A short segment can lie wholly inside a unit that began earlier. One at relative sector 100
    // with 50 sectors has first 2 and end 2, since unit 1 covers 96 to 191 and unit 2 begins at
    // 192.
    if (end <= first) {
        if (errorText) {
            uint32_t index = 0;
            // Looks up the segment's place in its file only for the message, which counts from 1.
            while (index < file->countOfFileSegments() && file->objectInFileSegmentsAtIndex(index)->mutableSelf() != segment.mutableSelf())
                ++index;
            *errorText = TMJStrings::table().format(TMJMessage::aacsSegmentWithoutHashUnit, index + 1, file->nodeName());
        }
        return false;
    }
    layer.entries.push_back({clipNumber, first, end - first});
    layer.hashUnitCount += end - first;
    return true;
}

// Sector 0 gives 0, sectors 1 to 96 give 1, and 97 gives 2. The sum is widened first so that a
// sector near the 32-bit limit does not wrap.
uint32_t TMJAacsCounts::hashUnitsBefore(uint32_t relativeSector) {
    return static_cast<uint32_t>((static_cast<uint64_t>(relativeSector) + hashUnitSectors - 1) / hashUnitSectors);
}

const TMJAacsCounts::Layer& TMJAacsCounts::layer(uint32_t layerIndex) const {
    // Static, so the returned reference stays valid when the layer does not exist.
    static const Layer none;
    return layerIndex < layers_.size() ? layers_[layerIndex] : none;
}

uint32_t TMJAacsCounts::totalHashUnitCount() const {
    uint32_t total = 0;
    for (const Layer& layer : layers_) total += layer.hashUnitCount;
    return total;
}
