#pragma once
// What `tamber ls` shows of a source volume (a UDF image or disc, or a folder), read once: the volume,
// then its tree with each file's size, first sector and extents; printed as aligned text or as one
// JSON object.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TMBSourceVolume;

class TMJLsSummary {
public:
    struct Extent {
        uint64_t sector = 0;  // absolute
        uint64_t sectors = 0;
        uint64_t size = 0;
    };
    struct Node {
        std::string name;
        bool isDirectory = false;
        std::string path;             // of a directory: "/BDMV"
        std::vector<Node> children;   // of a directory, in the volume's order
        uint64_t size = 0;            // of a file
        uint64_t sectors = 0;
        std::optional<uint64_t> sector;               // absolute first sector of a UDF file
        std::optional<std::vector<Extent>> extents;  // of a UDF file
    };
    struct UDF {
        bool udf2 = false;
        uint32_t volumeSectors = 0;
        uint32_t partitionSector = 0;
    };

    static TMJLsSummary ofVolume(TMBSourceVolume& volume, const std::string& sourcePath);

    std::string text() const;
    // One JSON object, indented, with a final line break.
    std::string json() const;

    std::string source;
    std::string volumeIdentifier;
    std::optional<UDF> udf;   // none for a folder
    std::optional<Node> root;
};
