/*
 * Parses the partition maps of a logical volume descriptor into a list of references, then
 * resolves a partition reference and block against that list. The position in the list is the
 * partition reference number, so the order of the maps must be kept. Metadata and virtual
 * references resolve only after setMetadataRuns or setVirtualTable has supplied their data. All
 * references share the one physical partition passed to the parser.
 */
#include "UDFPartitionMap.h"

#include "UDFFieldReader.h"
#include "UDFLogicalVolumeDescriptorFields.h"
#include "UDFPartitionMapFields.h"
#include "UDFStandardIdentifiers.h"
#include "UDFStrings.h"

namespace {
constexpr const char* UDFVirtual = "*UDF Virtual Partition";
using Logical = UDFLogicalVolumeDescriptorFields;
using Map = UDFPartitionMapFields;
}

std::optional<UDFPartitionMap> UDFPartitionMap::mapFromLogicalVolumeDescriptor(std::span<const uint8_t> descriptor,
                                                                               uint32_t partitionStart,
                                                                               uint32_t partitionLength) {
    UDFPartitionMap map;
    map.partitionStart_ = partitionStart;
    map.partitionLength_ = partitionLength;
    UDFFieldReader header(descriptor);
    const uint32_t tableLength = header.number(Logical::mapTableLength);
    const uint32_t count = header.number(Logical::numberOfPartitionMaps);
    // The size is compared before the subtraction, which would otherwise wrap around for a
    // descriptor shorter than the fixed part.
    if (!header.ok() || descriptor.size() < Logical::partitionMaps ||
        tableLength > descriptor.size() - Logical::partitionMaps)
        return std::nullopt;
    TMBByteReader maps(descriptor.subspan(Logical::partitionMaps, tableLength));
    for (uint32_t i = 0; i < count; ++i) {
        const std::size_t start = maps.position();
        UDFFieldReader mapHeader(maps.bytes(Map::headerLength));
        const uint8_t type = mapHeader.number(Map::partitionMapType);
        const uint8_t length = mapHeader.number(Map::partitionMapLength);
        // A length below the two header bytes could not cover the map's own header.
        if (!maps.ok() || length < Map::headerLength) return std::nullopt;
        // Goes back to the start of the map, since the field offsets count from its type byte and
        // not from behind the header.
        maps.seek(start);
        UDFFieldReader body(maps.bytes(length));
        if (!maps.ok()) return std::nullopt;
        Reference reference;
        if (type == Map::type1) {
            if (length != Map::type1Length) return std::nullopt;
        } else if (type == Map::type2 && length == Map::type2Length) {
            reference.identifier = stringFromUdfEntity(body.bytes(Map::partitionTypeIdentifier));
            reference.metadataFileLocation = body.number(Map::metadataFileLocation);
            reference.metadataMirrorFileLocation = body.number(Map::metadataMirrorFileLocation);
            reference.kind = reference.identifier == UDFMetadata  ? Kind::metadata
                             : reference.identifier == UDFVirtual ? Kind::virtualPartition
                                                                  : Kind::unsupported;
        } else {
            // An unknown map still takes its place in the list; dropping it would shift the
            // reference numbers of the maps behind it.
            reference.kind = Kind::unsupported;
            reference.identifier = "partition map type " + std::to_string(type);
        }
        if (!body.ok()) return std::nullopt;
        map.references_.push_back(reference);
    }
    // Without any maps, partition 0 still resolves, as a plain physical partition.
    if (map.references_.empty()) map.references_.push_back(Reference{});
    return map;
}

std::optional<uint16_t> UDFPartitionMap::metadataReference() const {
    for (std::size_t i = 0; i < references_.size(); ++i)
        if (references_[i].kind == Kind::metadata) return static_cast<uint16_t>(i);
    return std::nullopt;
}

bool UDFPartitionMap::hasVirtualPartition() const {
    for (const Reference& reference : references_)
        if (reference.kind == Kind::virtualPartition) return true;
    return false;
}

std::optional<uint32_t> UDFPartitionMap::absoluteSector(uint16_t partition, uint32_t block, uint32_t sectors) const {
    const Reference* ref = reference(partition);
    if (!ref) return std::nullopt;
    uint64_t physicalBlock = block;
    if (ref->kind == Kind::metadata) {
        uint64_t runStart = 0;
        std::optional<uint64_t> found;
        for (const Run& run : metadataRuns_) {
            // The whole range must lie in one run. With runs {100, 32} and {500, 64}, blocks 40 to
            // 47 fall in the second run, which starts at 32, and map to 508 onwards; blocks 30 to
            // 33 cross the border and give none.
            if (block >= runStart && uint64_t{block} + sectors <= runStart + run.sectors) {
                found = uint64_t{run.block} + (block - runStart);
                break;
            }
            runStart += run.sectors;
        }
        if (!found) return std::nullopt;
        physicalBlock = *found;
    } else if (ref->kind == Kind::virtualPartition) {
        // Consecutive virtual blocks must map to consecutive physical blocks.
        if (sectors == 0) sectors = 1;
        if (uint64_t{block} + sectors > virtualTable_.size()) return std::nullopt;
        physicalBlock = virtualTable_[block];
        for (uint32_t i = 1; i < sectors; ++i)
            if (virtualTable_[block + i] != physicalBlock + i) return std::nullopt;
    } else if (ref->kind != Kind::physical) {
        return std::nullopt;
    }
    // Also rejects an unused virtual block: 0xFFFFFFFF plus at least one sector exceeds any 32-bit
    // partition length, as the sum is 64 bits wide.
    if (physicalBlock + sectors > partitionLength_) return std::nullopt;
    return static_cast<uint32_t>(partitionStart_ + physicalBlock);
}
