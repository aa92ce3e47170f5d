#pragma once
// Test support for the UDF reader: small images written by the image writer from a tree, ways to
// damage their descriptors (keeping tags and CRCs valid), and temporary image files.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "TMBVirtualUDFImageLayout.h"

namespace UDFTestImages {

struct File {
    std::string name;
    std::vector<uint8_t> data;
    // Sizes of the data's extents, each laid at its own place (all but the last whole sectors); one
    // extent when empty.
    std::vector<uint64_t> extentSizes;
};
struct Directory {
    std::string name;
    std::vector<Directory> directories;
    std::vector<File> files;
};

struct Image {
    TMBVirtualUDFImageLayout layout;
    std::vector<uint8_t> bytes;

    // The image from the start of a sector to its end.
    std::span<uint8_t> sector(uint32_t number) { return std::span<uint8_t>(bytes).subspan(std::size_t{number} * 2048); }
    // The written node of a name (the first one met).
    const TMBVirtualUDFWrittenNode& node(const std::string& name) const;
    // Calls the function with each file identifier of a directory (from the start of the identifier
    // to the end of the directory), then renews the tags of the directory's sectors.
    void editIdentifiers(const std::string& directoryName, const std::function<void(std::span<uint8_t> identifier)>& edit);
    // Calls the function with the entry of a node (its sector), then renews its tag.
    void editEntry(const std::string& name, const std::function<void(std::span<uint8_t> entry)>& edit);
    // The metadata block of a node's entry, as identifiers refer to it.
    uint32_t entryBlock(const std::string& name) const;
};

std::vector<uint8_t> pattern(std::size_t length, uint32_t seed);
// Lays the tree out the way the arrangement does (entries and identifiers in the metadata area,
// data behind it, a mirror in the postamble) and writes the image.
Image makeImage(const Directory& root, const std::string& volumeIdentifier);

// A file removed when the object goes.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(TemporaryFile&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    ~TemporaryFile();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
TemporaryFile temporaryFile(const std::vector<uint8_t>& bytes, const std::string& name);

}  // namespace UDFTestImages
