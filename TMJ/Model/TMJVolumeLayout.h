#pragma once
// The arranged layout of a virtual volume as a plain list in sector order (ambles, file segments,
// layer break, volume end) with the arrangement's problems: what `tamber layout` prints and what an
// output names when a sector of the image cannot be read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TMBError.h"

class TMBVirtualUDFFileSegment;
class TMBVirtualUDFNode;
class TMBVirtualUDFVolume;

class TMJVolumeLayout {
public:
    struct Entry {
        uint32_t start = 0;
        uint32_t length = 0;
        std::string kind;  // the node type; "Stream File[2]" for a segment of a file of several segments
        std::string name;  // the file's path on the volume for a segment, empty for the other nodes
    };
    struct Problem {
        uint32_t type = 0;  // 0 notice, 1 warning, 2 error, 3 disaster
        std::string text;
        std::string nodeName;                // may be empty
        std::optional<uint32_t> sectorStart;
    };

    // A placement group of the root group (the AACS groups of a job): where its data lies, none while
    // it holds no placed data.
    struct Group {
        std::string name;
        uint32_t placement = 0;
        std::optional<uint32_t> start;
        uint32_t length = 0;
    };

    // The layout with the volume's arrangement problems.
    explicit TMJVolumeLayout(TMBVirtualUDFVolume& volume);
    // The layout with the problems given (a job's reportable errors) and the volume's groups.
    TMJVolumeLayout(TMBVirtualUDFVolume& volume, const std::vector<TMBErrorRef>& problems);

    uint32_t totalSectors() const { return totalSectors_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const std::vector<Problem>& problems() const { return problems_; }
    bool hasLayerBreak() const { return hasLayerBreak_; }
    const std::vector<Group>& groups() const { return groups_; }

    // "error", "warning", ... for a problem type.
    static std::string typeName(uint32_t type);
    // The entry that holds the sector, or none for a gap or past the end.
    const Entry* entryAtSector(uint32_t sector) const;
    // Where a byte offset of the image lies, for messages: "/BDMV/STREAM/00000.m2ts (sector 4711)".
    std::string placeOfByteOffset(uint64_t byteOffset) const;

    // The path of a file (or of a segment's file) on the volume, "/BDMV/index.bdmv".
    static std::string pathOfNode(TMBVirtualUDFNode& node);
    // A segment's kind: its file's type, "Stream File[2]" for the second segment of a file of several.
    static std::string kindOfSegment(TMBVirtualUDFFileSegment& segment);

private:
    void addEntries(TMBVirtualUDFVolume& volume);
    void addProblem(const TMBError& error);
    void addGroups(TMBVirtualUDFVolume& volume);

    std::vector<Entry> entries_;
    std::vector<Group> groups_;
    std::vector<Problem> problems_;
    uint32_t totalSectors_ = 0;
    bool hasLayerBreak_ = false;
};
