#pragma once
// Turns the block addresses of a logical volume into absolute sectors: partition references name
// the physical partition, the metadata partition (whose blocks are those of the metadata file's
// extents inside the physical partition) or the virtual partition of a write-once medium (whose
// blocks the virtual allocation table maps to physical blocks).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class UDFPartitionMap {
public:
    enum class Kind { physical, metadata, virtualPartition, unsupported };
    struct Reference {
        Kind kind = Kind::physical;
        std::string identifier;                // the partition type identifier of a type 2 map
        uint32_t metadataFileLocation = 0;     // metadata partition: physical blocks of its files
        uint32_t metadataMirrorFileLocation = 0;
    };
    struct Run {
        uint32_t block = 0;  // physical partition block
        uint32_t sectors = 0;
    };

    // Reads the partition maps of a logical volume descriptor; none when they leave the descriptor.
    static std::optional<UDFPartitionMap> mapFromLogicalVolumeDescriptor(std::span<const uint8_t> descriptor,
                                                                        uint32_t partitionStart, uint32_t partitionLength);

    uint32_t partitionStart() const { return partitionStart_; }
    uint32_t partitionLength() const { return partitionLength_; }
    const std::vector<Reference>& references() const { return references_; }
    const Reference* reference(uint16_t partition) const {
        return partition < references_.size() ? &references_[partition] : nullptr;
    }
    std::optional<uint16_t> metadataReference() const;
    bool hasVirtualPartition() const;
    // The metadata file's data, in physical partition blocks.
    void setMetadataRuns(std::vector<Run> runs) { metadataRuns_ = std::move(runs); }
    const std::vector<Run>& metadataRuns() const { return metadataRuns_; }
    // The virtual allocation table: physical block of each virtual block (0xFFFFFFFF: unused).
    void setVirtualTable(std::vector<uint32_t> table) { virtualTable_ = std::move(table); }

    // The absolute sector of the first of `sectors` blocks from a block of a partition, when all of
    // them lie contiguously inside it; none otherwise.
    std::optional<uint32_t> absoluteSector(uint16_t partition, uint32_t block, uint32_t sectors = 1) const;

private:
    uint32_t partitionStart_ = 0;
    uint32_t partitionLength_ = 0;
    std::vector<Reference> references_;
    std::vector<Run> metadataRuns_;
    std::vector<uint32_t> virtualTable_;
};
