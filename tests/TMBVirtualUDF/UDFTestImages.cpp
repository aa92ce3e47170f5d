/*
 * Turns a small directory tree into a complete UDF disc image in memory and lets tests alter its
 * descriptors afterwards. makeImage first fixes each sector position in the layout, using Builder
 * for the metadata, and only then has the amble writers render the layout and copies the file data
 * in. Files and directories share one convention: a node's entry lies in the sector just before
 * its sectorStart, which the lookup and edit functions rely on. Edits change the image bytes but
 * not the layout, so nodes keep describing what was written first.
 */
#include "UDFTestImages.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "TMBVirtualUDFAmbleWriter.h"
#include "TMBVirtualUDFDescriptorWriter.h"
#include "UDFFieldReader.h"
#include "UDFFileEntryFields.h"
#include "UDFFileIdentifierDescriptorFields.h"
#include "UDFTag.h"

namespace UDFTestImages {
namespace {
using Writer = TMBVirtualUDFDescriptorWriter;
using Identifier = UDFFileIdentifierDescriptorFields;
using Entry = UDFFileEntryFields;
constexpr uint32_t kSector = 2048;

// Rounds up, so 0 bytes take 0 sectors, 2048 take 1 and 2049 take 2.
uint32_t sectorsOf(uint64_t bytes) { return static_cast<uint32_t>((bytes + kSector - 1) / kSector); }
// Rounds up to a multiple of the alignment, leaving exact multiples alone: with an alignment of
// 32, 33 becomes 64 and 64 stays.
uint32_t aligned(uint32_t sector, uint32_t alignment) { return (sector + alignment - 1) / alignment * alignment; }

// Walks the tree depth first, with cursor as the next free sector. Directories get their sectors
// during the walk; files are only collected, so that their entries can follow those of all
// directories.
struct Builder {
    TMBVirtualUDFImageLayout& layout;
    uint32_t cursor;
    uint32_t nextID = 20;
    // Node index and source of each file; the pointers refer into the caller's tree, which must
    // outlive the builder.
    std::vector<std::pair<std::size_t, const File*>> files;

    std::size_t addDirectory(const Directory& directory, std::size_t parent) {
        const std::size_t index = layout.nodes.size();
        layout.nodes.emplace_back();
        std::size_t bytes = 40;  // the parent identifier
        for (const Directory& sub : directory.directories) bytes += Writer::fileIdentifierLength(sub.name);
        for (const File& file : directory.files) bytes += Writer::fileIdentifierLength(file.name);
        TMBVirtualUDFWrittenNode& node = layout.nodes[index];
        node.name = directory.name;
        node.isDirectory = true;
        // The root is its own parent and has unique ID 0; the other nodes are numbered from nextID
        // in the order they are added.
        node.parent = index == 0 ? 0 : parent;
        node.uniqueID = index == 0 ? 0 : nextID++;
        node.byteLength = bytes;
        node.sectorLength = sectorsOf(bytes);
        // The entry takes the sector at cursor and the identifiers follow it: with cursor at 34
        // and one sector of identifiers, the entry is at 34, sectorStart is 35 and cursor moves to
        // 36.
        node.sectorStart = cursor + 1;
        cursor += node.sectorLength + 1;
        ++layout.directoryCount;
        for (const Directory& sub : directory.directories) {
            const std::size_t child = addDirectory(sub, index);
            // Indexed anew because the recursion has added nodes, after which an earlier reference
            // into the list may no longer be valid.
            layout.nodes[index].children.push_back(child);
        }
        for (const File& file : directory.files) {
            const std::size_t child = layout.nodes.size();
            layout.nodes.emplace_back();
            TMBVirtualUDFWrittenNode& fileNode = layout.nodes[child];
            fileNode.name = file.name;
            fileNode.parent = index;
            fileNode.uniqueID = nextID++;
            fileNode.byteLength = file.data.size();
            fileNode.sectorLength = sectorsOf(file.data.size());
            layout.nodes[index].children.push_back(child);
            files.push_back({child, &file});
            ++layout.fileCount;
        }
        return index;
    }
};
}  // namespace

// Repeatable bytes: the same seed gives the same data. The top byte of each 32-bit state is used
// because the low bits of such a generator repeat after short periods.
std::vector<uint8_t> pattern(std::size_t length, uint32_t seed) {
    std::vector<uint8_t> data(length);
    for (auto& byte : data) byte = static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
    return data;
}

Image makeImage(const Directory& root, const std::string& volumeIdentifier) {
    Image image;
    TMBVirtualUDFImageLayout& layout = image.layout;
    layout.volumeIdentifier = volumeIdentifier;
    layout.buildTime = TMBValue::Date{1700000000.0};
    const uint32_t alignment = layout.sectorAlignment;
    layout.metadataStart = layout.partitionStart + alignment;
    Builder builder{layout, layout.metadataStart + 2, 20, {}};
    builder.addDirectory(root, 0);
    // The pre-increment puts the entry at the old cursor and sectorStart one behind it, as for
    // directories. For files sectorStart only locates the entry; the data's places are in extents.
    for (auto& [index, file] : builder.files) layout.nodes[index].sectorStart = ++builder.cursor;
    uint32_t cursor = aligned(builder.cursor + 1, alignment);
    layout.metadataEnd = cursor;
    cursor += alignment;
    const uint32_t preambleSectors = cursor;
    // Data: each extent at its own place, one free sector between the extents of a file.
    struct Piece {
        uint32_t sector;
        const File* file;
        uint64_t offset, size;
    };
    std::vector<Piece> pieces;
    for (auto& [index, file] : builder.files) {
        TMBVirtualUDFWrittenNode& node = layout.nodes[index];
        std::vector<uint64_t> sizes = file->extentSizes;
        // An empty file gets no extent and so takes no data sectors.
        if (sizes.empty() && !file->data.empty()) sizes.push_back(file->data.size());
        uint64_t offset = 0;
        for (uint64_t size : sizes) {
            node.extents.push_back({cursor, size});
            pieces.push_back({cursor, file, offset, size});
            offset += size;
            // Extents of 4096 and 1000 bytes starting at sector c lie at c and c + 3, and the next
            // file starts at c + 5; a file with a single extent leaves no gap.
            cursor += sectorsOf(size) + (sizes.size() > 1 ? 1 : 0);
        }
        // Counted from the extents, since each one rounds up to whole sectors by itself; the free
        // sectors between them don't count.
        node.sectorLength = 0;
        for (const auto& extent : node.extents) node.sectorLength += sectorsOf(extent.byteLength);
    }
    cursor = aligned(cursor, alignment);
    layout.nextUniqueID = builder.nextID;
    layout.mirrorEntrySector = cursor;
    layout.mirrorMetadataStart = aligned(cursor + 1, alignment);
    const uint32_t end = layout.mirrorMetadataStart + layout.metadataSectors() + alignment;
    layout.partitionEnd = end + 2;
    layout.totalSectors = end + 256;

    // Zero filled, so gaps and the unused ends of sectors read as zeros.
    image.bytes.assign(std::size_t{layout.totalSectors} * kSector, 0);
    const std::vector<uint8_t> preamble = TMBVirtualUDFAmbleWriter::makeUDFPreamble(layout, preambleSectors);
    std::copy(preamble.begin(), preamble.end(), image.bytes.begin());
    const std::vector<uint8_t> postamble = TMBVirtualUDFAmbleWriter::makeUDFPostamble(layout);
    std::copy(postamble.begin(), postamble.end(), image.bytes.begin() + std::size_t{layout.mirrorEntrySector} * kSector);
    // The extent sizes of a file must not add up to more than its data, as the copy doesn't check
    // them.
    for (const Piece& piece : pieces)
        std::copy_n(piece.file->data.begin() + static_cast<std::ptrdiff_t>(piece.offset), piece.size, image.sector(piece.sector).begin());
    return image;
}

// Subdirectories and their contents come before a directory's own files in the list, which decides
// between equal names. An unknown name throws.
const TMBVirtualUDFWrittenNode& Image::node(const std::string& name) const {
    for (const TMBVirtualUDFWrittenNode& node : layout.nodes)
        if (node.name == name) return node;
    throw std::invalid_argument("no node " + name);
}

uint32_t Image::entryBlock(const std::string& name) const {
    return Writer::metadataBlock(layout, node(name).sectorStart - 1);
}

void Image::editIdentifiers(const std::string& directoryName, const std::function<void(std::span<uint8_t>)>& edit) {
    const TMBVirtualUDFWrittenNode& directory = node(directoryName);
    std::span<uint8_t> data = sector(directory.sectorStart).first(directory.byteLength);
    // All offsets are gathered before the first edit, so an edit that changes a length field can't
    // shift where the later identifiers are found.
    std::vector<std::size_t> offsets;
    for (std::size_t offset = 0; offset < directory.byteLength;) {
        offsets.push_back(offset);
        UDFFieldReader fields(data.subspan(offset));
        offset += Identifier::paddedLength(fields.number(Identifier::lengthOfImplementationUse),
                                           fields.number(Identifier::lengthOfFileIdentifier));
    }
    for (std::size_t offset : offsets) {
        std::span<uint8_t> identifier = data.subspan(offset);
        edit(identifier);
        UDFFieldReader fields(identifier);
        // Lengths are read again after the edit and cut to the directory's remaining bytes, so
        // that an oversized length field still yields a CRC over bytes that exist.
        const std::size_t length = std::min<std::size_t>(Identifier::headerLength + fields.number(Identifier::lengthOfImplementationUse) +
                                                             fields.number(Identifier::lengthOfFileIdentifier),
                                                         identifier.size());
        // The CRC covers what follows the 16-byte tag.
        setCRC(identifier.first(length), static_cast<uint16_t>(length - 16));
    }
}

// Only this entry changes; its mirror in the postamble keeps the old bytes.
void Image::editEntry(const std::string& name, const std::function<void(std::span<uint8_t>)>& edit) {
    std::span<uint8_t> entry = sector(node(name).sectorStart - 1).first(kSector);
    edit(entry);
    UDFFieldReader fields(entry);
    // Summed in 64 bits so that huge edited lengths can't wrap around, then limited to the sector,
    // which gives a CRC length of at most 2032.
    const std::size_t length = std::min<std::size_t>(Entry::extendedFileEntry.headerLength +
                                                         uint64_t{fields.number(Entry::lengthOfExtendedAttributes)} +
                                                         fields.number(Entry::lengthOfAllocationDescriptors),
                                                     kSector);
    setCRC(entry, static_cast<uint16_t>(length - 16));
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is removed first, unless both objects name the same path, where
        // that would delete the file being taken over.
        if (!path_.empty() && path_ != other.path_) std::filesystem::remove(path_);
        path_ = std::move(other.path_);
        // A moved-from string may still hold text; clearing it keeps the other destructor from
        // removing the file.
        other.path_.clear();
    }
    return *this;
}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) std::filesystem::remove(path_);
}

TemporaryFile temporaryFile(const std::vector<uint8_t>& bytes, const std::string& name) {
    // The counter separates files within a process and the process ID separates test processes
    // running at the same time.
    static int counter = 0;
    const auto path = std::filesystem::temp_directory_path() /
                      ("tamber-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".iso");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return TemporaryFile(path.string());
}

}  // namespace UDFTestImages
