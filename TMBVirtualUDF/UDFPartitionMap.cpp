/*
 * Turns the partition map table of a logical volume descriptor into a list of references, then
 * uses that list to translate a partition number and block into an absolute sector. A map's
 * position in the table is its partition number, so the order of the list matters. Metadata and
 * virtual partitions need a further lookup, and they resolve to nothing while metadataRuns_ or
 * virtualTable_ is empty. Malformed tables and unmappable ranges give nullopt.
 */
#include "UDFPartitionMap.h"

#include "TMBByteReader.h"
#include "UDFStandardIdentifiers.h"
#include "UDFStrings.h"

namespace {
constexpr const char* UDFVirtual = "*UDF Virtual Partition";
constexpr std::size_t mapTableLengthOffset = 264;
constexpr std::size_t mapsOffset = 440;
}

std::optional<UDFPartitionMap> UDFPartitionMap::mapFromLogicalVolumeDescriptor(std::span<const uint8_t> descriptor,
                                                                               uint32_t partitionStart,
                                                                               uint32_t partitionLength) {
    UDFPartitionMap map;
    map.partitionStart_ = partitionStart;
    map.partitionLength_ = partitionLength;
    TMBByteReader header(descriptor);
    header.seek(mapTableLengthOffset);
    const uint32_t tableLength = header.u32le();
    const uint32_t count = header.u32le();
    if (!header.ok() || tableLength > descriptor.size() - mapsOffset) return std::nullopt;
    TMBByteReader maps(descriptor.subspan(mapsOffset, tableLength));
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t type = maps.u8();
        const uint8_t length = maps.u8();
        // The length counts the type and length bytes themselves, so less than 2 is malformed and
        // would make the subtraction below wrap.
        if (!maps.ok() || length < 2) return std::nullopt;
        TMBByteReader body = maps.subReader(length - 2u);
        if (!maps.ok()) return std::nullopt;
        Reference reference;
        if (type == 1) {
            if (length != 6) return std::nullopt;
        } else if (type == 2 && length == 64) {
            // The 62 body bytes hold these reads: 2 skipped, 32 of identifier, 4 skipped, then two
            // 4-byte file locations.
            body.skip(2);
            std::span<const uint8_t> identifier = body.bytes(32);
            reference.identifier = stringFromUdfEntity(identifier.data());
            body.skip(4);
            reference.metadataFileLocation = body.u32le();
            reference.metadataMirrorFileLocation = body.u32le();
            reference.kind = reference.identifier == UDFMetadata  ? Kind::metadata
                             : reference.identifier == UDFVirtual ? Kind::virtualPartition
                                                                  : Kind::unsupported;
        } else {
            // An unsupported map still takes its slot, since dropping it would shift the numbers
            // of the partitions after it. absoluteSector refuses it later.
            reference.kind = Kind::unsupported;
            reference.identifier = "partition map type " + std::to_string(type);
        }
        if (!body.ok()) return std::nullopt;
        map.references_.push_back(reference);
    }
    // A table with no maps gets one default reference, the same as a type 1 map yields, so
    // partition 0 still resolves.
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
            // The whole range must lie in one run. With runs of 10 sectors at block 100 and 20 at
            // block 500, block 12 for 4 sectors skips the first run and gives 500 + (12 - 10) =
            // 502, while block 8 for 4 sectors crosses the boundary and fails.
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
    // The sum is done in 64 bits, so a large block number cannot wrap past the length test.
    if (physicalBlock + sectors > partitionLength_) return std::nullopt;
    return static_cast<uint32_t>(partitionStart_ + physicalBlock);
}
