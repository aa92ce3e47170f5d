#pragma once
// What the UDF structures of one arranged image are built from: volume geometry, build time and
// the written directories and files (imaginary nodes left out), as plain values.
#include <cstdint>
#include <string>
#include <vector>

#include "TMBValue.h"
#include "UDFStandardIdentifiers.h"

struct TMBVirtualUDFWrittenExtent {
    uint32_t sectorStart = 0;  // absolute sector
    uint64_t byteLength = 0;
};

struct TMBVirtualUDFWrittenNode {
    std::string name;  // output name; empty for the root
    bool isDirectory = false;
    bool isTransportStream = false;
    uint32_t sectorStart = 0;  // entry at sectorStart - 1; a directory's identifiers from sectorStart
    uint32_t sectorLength = 0;
    uint64_t byteLength = 0;
    uint32_t uniqueID = 0;  // as written in the entry and in identifiers that refer to it (0: the root)
    std::vector<TMBVirtualUDFWrittenExtent> extents;  // files: data extents in order
    std::vector<std::size_t> children;                // directories: written children in order
    std::size_t parent = 0;                           // index of the parent directory; the root's is itself
};

struct TMBVirtualUDFImageLayout {
    std::string volumeIdentifier;
    uint16_t udfRevision = UDFRevision250;
    TMBValue::Date buildTime;
    int timeZoneOffsetMinutes = 0;  // offset written into every timestamp
    uint32_t sectorAlignment = 32;
    uint32_t partitionStart = 288;          // S: physical partition and metadata file entry
    uint32_t metadataStart = 0;             // preamble directory area start (metadata block 0)
    uint32_t metadataEnd = 0;               // preamble directory area end (exclusive)
    uint32_t mirrorEntrySector = 0;         // E: postamble start, metadata mirror file entry
    uint32_t mirrorMetadataStart = 0;       // postamble directory area start
    uint32_t partitionEnd = 0;              // physical partition end (exclusive)
    uint32_t totalSectors = 0;              // N
    uint64_t nextUniqueID = 20;             // after all assignments
    uint32_t fileCount = 0;
    uint32_t directoryCount = 0;            // root included
    std::vector<TMBVirtualUDFWrittenNode> nodes;  // nodes[0] is the root directory

    uint32_t metadataSectors() const { return metadataEnd - metadataStart; }
    uint32_t reserveSequenceStart() const { return totalSectors - 256; }
    uint32_t partitionLength() const { return partitionEnd - partitionStart; }
};
