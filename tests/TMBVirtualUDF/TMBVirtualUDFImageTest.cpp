/*
 * Builds complete UDF 2.50 images in memory from a small file tree and checks them field by field,
 * then with independent readers where these are installed. addDirectory() and makeImage() assign
 * sectors, IDs and extents to a layout, the amble writer turns it into a preamble and postamble,
 * and the file data is copied between them. The layout stays in TestImage, so the tests derive
 * expected positions from it while reading the bytes at fixed descriptor offsets. Separate tests
 * cover the splitting of large extents, the extent limit and the refusal to write past a buffer.
 */
#include <gtest/gtest.h>

#include "TestCommands.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TMBFailure.h"
#include "TMBVirtualUDFAmbleWriter.h"
#include "TMBVirtualUDFDescriptorWriter.h"
#include "UDFTestFields.h"
#include "UDFStrings.h"
#include "UDFTag.h"
#include "UDFTimeStamp.h"

#ifdef TAMBER_HAVE_UDFREAD
#include <udfread/udfread.h>
#endif

namespace {

using Writer = TMBVirtualUDFDescriptorWriter;
constexpr uint32_t kSector = 2048;

// A small tree described the way the arrangement describes it, laid out by the same rules: entries
// and directory identifiers in the preamble, file data behind it, the mirror in the postamble.
struct TestFile {
    // The UTF-8 name as it appears in the tree; the writer encodes it for the disc.
    std::string name;
    std::vector<uint8_t> data;
    // Starts the data on an alignment boundary and has the entry written as a real-time file.
    bool isTransportStream = false;
};
// The type contains a vector of itself, which the standard library permits for std::vector while
// the type is still incomplete.
struct TestDirectory {
    std::string name;
    std::vector<TestDirectory> directories;
    std::vector<TestFile> files;
};

struct TestImage {
    TMBVirtualUDFImageLayout layout;
    // Length of the preamble in sectors, which is also the first sector available for file data.
    uint32_t preambleSectors = 0;
    std::vector<uint8_t> bytes;
    std::map<std::string, std::vector<uint8_t>> contents;  // path → data
};

// Rounds up to a multiple of alignment, which must not be zero. With 32, sector 397 becomes 416
// while 416 stays as it is.
uint32_t aligned(uint32_t sector, uint32_t alignment) { return (sector + alignment - 1) / alignment * alignment; }

// Appends the directory, its subdirectories and then its files to layout.nodes and returns the
// directory's index. The cursor advances over directories alone: an entry sector plus the
// identifier sectors. Files are merely collected in the list, because their entries come after the
// whole directory tree and can be placed only when its size is known.
std::size_t addDirectory(TMBVirtualUDFImageLayout& layout, const TestDirectory& dir, std::size_t parent,
                         uint32_t& cursor, uint32_t& nextID, std::vector<std::pair<std::size_t, const TestFile*>>& files) {
    std::size_t index = layout.nodes.size();
    layout.nodes.push_back({});
    // Nodes are addressed by index throughout, since a later push_back, also one in the recursion,
    // may move the vector and leave a reference dangling.
    layout.nodes[index].name = dir.name;
    layout.nodes[index].isDirectory = true;
    layout.nodes[index].parent = index == 0 ? 0 : parent;
    // The root has ID 0 but still uses up a number, so with a start value of 20 the first
    // directory below it gets 21.
    layout.nodes[index].uniqueID = index == 0 ? 0 : nextID;
    ++nextID;
    // Begins with the parent identifier, 38 bytes padded to 40. The sample root adds 44 for BDMV,
    // 52 for CERTIFICATE, 68 for the accented name and 44 for "empty", which makes 248 bytes in
    // one sector.
    std::size_t bytes = 40;
    for (const auto& sub : dir.directories) bytes += Writer::fileIdentifierLength(sub.name);
    for (const auto& file : dir.files) bytes += Writer::fileIdentifierLength(file.name);
    layout.nodes[index].byteLength = bytes;
    layout.nodes[index].sectorLength = static_cast<uint32_t>((bytes + kSector - 1) / kSector);
    // The entry itself sits at the cursor and the identifiers right behind it, so readers of the
    // layout find the entry at sectorStart - 1.
    layout.nodes[index].sectorStart = cursor + 1;
    cursor += layout.nodes[index].sectorLength + 1;
    ++layout.directoryCount;
    for (const auto& sub : dir.directories) {
        std::size_t child = addDirectory(layout, sub, index, cursor, nextID, files);
        layout.nodes[index].children.push_back(child);
    }
    for (const auto& file : dir.files) {
        std::size_t child = layout.nodes.size();
        layout.nodes.push_back({});
        layout.nodes[child].name = file.name;
        layout.nodes[child].parent = index;
        layout.nodes[child].uniqueID = nextID++;
        layout.nodes[child].byteLength = file.data.size();
        layout.nodes[child].sectorLength = static_cast<uint32_t>((file.data.size() + kSector - 1) / kSector);
        layout.nodes[child].isTransportStream = file.isTransportStream;
        layout.nodes[index].children.push_back(child);
        // Keeps a pointer into the caller's tree, so the tree must stay alive and unchanged until
        // the image has been filled.
        files.push_back({child, &file});
        ++layout.fileCount;
    }
    return index;
}

TestImage makeImage(const TestDirectory& root, const std::string& volumeIdentifier) {
    TestImage image;
    auto& layout = image.layout;
    layout.volumeIdentifier = volumeIdentifier;
    // The half second and the offset of one hour are there to be found again in the volume
    // descriptor: the written time must be local time.
    layout.buildTime = TMBValue::Date{1700000000.5};
    layout.timeZoneOffsetMinutes = 60;
    const uint32_t A = layout.sectorAlignment;
    layout.metadataStart = layout.partitionStart + A;
    // Skips the file set descriptor and its terminator, so with metadataStart at 320 the root
    // entry is at 322.
    uint32_t cursor = layout.metadataStart + 2;
    uint32_t nextID = 20;
    std::vector<std::pair<std::size_t, const TestFile*>> files;
    addDirectory(layout, root, 0, cursor, nextID, files);
    // Files follow the directory convention: the entry is at sectorStart - 1, even though a file's
    // data lies elsewhere. In the sample tree the directories end at 329, and the four file
    // entries take 330 to 333.
    for (auto& [index, file] : files) layout.nodes[index].sectorStart = ++cursor;  // one entry sector each
    cursor = aligned(cursor + 1, A);
    layout.metadataEnd = cursor;
    cursor += A;
    image.preambleSectors = cursor;
    for (auto& [index, file] : files) {
        auto& node = layout.nodes[index];
        if (node.isTransportStream) cursor = aligned(cursor, A);
        // An empty file gets no extent, which is why the copy at the end must test for data before
        // it reads extents[0].
        if (node.byteLength > 0) node.extents.push_back({cursor, node.byteLength});
        image.contents[std::to_string(index)] = file->data;
        cursor += node.sectorLength;
    }
    cursor = aligned(cursor, A);
    layout.nextUniqueID = nextID;
    layout.mirrorEntrySector = cursor;
    // The cursor is already aligned here. Adding 1 forces the next boundary, so the mirror's entry
    // keeps its sector: 416 for the entry and 448 for the copied area in the sample.
    layout.mirrorMetadataStart = aligned(cursor + 1, A);
    // For the sample this is 448 + 32 + 32 = 512, which puts the partition end at 514 and the size
    // at 768 sectors.
    uint32_t D = layout.mirrorMetadataStart + layout.metadataSectors() + A;
    layout.partitionEnd = D + 2;
    layout.totalSectors = D + 256;

    // Zero-fills the whole image first, so the gaps left by alignment and the unused ends of
    // sectors read as zeros. The product is computed as size_t to avoid a 32-bit overflow.
    image.bytes.assign(std::size_t{layout.totalSectors} * kSector, 0);
    auto preamble = TMBVirtualUDFAmbleWriter::makeUDFPreamble(layout, image.preambleSectors);
    std::copy(preamble.begin(), preamble.end(), image.bytes.begin());
    auto postamble = TMBVirtualUDFAmbleWriter::makeUDFPostamble(layout);
    std::copy(postamble.begin(), postamble.end(), image.bytes.begin() + std::size_t{layout.mirrorEntrySector} * kSector);
    for (auto& [index, file] : files)
        if (!file->data.empty())
            std::copy(file->data.begin(), file->data.end(),
                      image.bytes.begin() + std::size_t{layout.nodes[index].extents[0].sectorStart} * kSector);
    return image;
}

// Yields the same bytes for the same length and seed, so a test can rebuild the tree and compare
// it with what a reader returned. The unsigned arithmetic wraps at 32 bits by design, and the top
// byte of the state is used.
std::vector<uint8_t> pattern(std::size_t length, uint32_t seed) {
    std::vector<uint8_t> data(length);
    for (auto& b : data) b = static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24);
    return data;
}

// Covers a nested directory, an empty one, an aligned stream, a name that needs 16-bit characters,
// a file whose last sector is partly filled, and an empty file. Children are copied on push_back,
// so a directory has to be complete before it is added to its parent.
TestDirectory sampleTree() {
    TestDirectory root;
    TestDirectory bdmv{"BDMV", {}, {}};
    TestDirectory stream{"STREAM", {}, {{"00000.m2ts", pattern(6144 * 3, 1), true}}};
    bdmv.directories.push_back(stream);
    bdmv.files.push_back({"index.bdmv", pattern(100, 2)});
    root.directories.push_back(bdmv);
    root.directories.push_back({"CERTIFICATE", {}, {}});
    // A hex escape takes in as many hex digits as follow it. Here the letter m and the dot end the
    // escapes; a name going on with a letter from a to f would need a split literal.
    root.files.push_back({"\xCE\xA9mega caf\xC3\xA9.txt", pattern(5000, 3)});
    root.files.push_back({"empty", {}});
    return root;
}

// The image from the start of a sector to its end.
std::span<const uint8_t> sectorAt(const TestImage& image, uint32_t sector) {
    return std::span<const uint8_t>(image.bytes).subspan(std::size_t{sector} * kSector);
}

// Limits the view to one sector, so that a descriptor cannot pass validation with the help of
// bytes behind it.
std::span<const uint8_t> descriptorAt(const TestImage& image, uint32_t sector) {
    return sectorAt(image, sector).first(kSector);
}

// The process ID keeps test processes running side by side from sharing a file. The stream is
// closed when the function returns, so the data is flushed before a reader opens the path;
// deleting the file is left to the caller.
std::string writeTemporaryImage(const TestImage& image, const std::string& name) {
    auto path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".iso");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.bytes.data()), static_cast<std::streamsize>(image.bytes.size()));
    return path.string();
}

}  // namespace

TEST(TMBVirtualUDFImage, VolumeRecognitionAndDescriptorSequences) {
    TestImage image = makeImage(sampleTree(), "SAMPLE_DISC");
    const auto& L = image.layout;
    const char* identifiers[] = {"BEA01", "NSR03", "TEA01"};
    // Volume recognition starts at byte 32768, which is sector 16. A structure holds a type byte,
    // five identifier characters and a version.
    for (uint32_t i = 0; i < 3; ++i) {
        std::span<const uint8_t> s = sectorAt(image, 16 + i);
        EXPECT_EQ(s[0], 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data() + 1), 5), identifiers[i]);
        EXPECT_EQ(s[6], 1);
    }
    // The main and the reserve sequence must carry the same content, but not the same bytes: a tag
    // records its own sector, so a plain copy of the main sequence would fail the check at offset
    // 12.
    for (uint32_t base : {32u, L.reserveSequenceStart()}) {
        const uint16_t tags[] = {1, 4, 5, 6, 7, 8};
        for (uint32_t i = 0; i < 6; ++i) {
            EXPECT_TRUE(validateDescriptor(descriptorAt(image, base + i), tags[i])) << base + i;
            EXPECT_EQ(u32At(sectorAt(image, base + i), 12), base + i);
            EXPECT_EQ(u16At(sectorAt(image, base + i), 2), 3);
        }
        std::span<const uint8_t> pvd = sectorAt(image, base);
        EXPECT_EQ(getOSTACompactEncodingString(std::span(pvd).subspan(24, 32)).value(), "SAMPLE_DISC");
        EXPECT_EQ(u16At(pvd, 60), 2);
        std::string volumeSet = getOSTACompactEncodingString(std::span(pvd).subspan(72, 128)).value();
        EXPECT_EQ(volumeSet.substr(8), " SAMPLE_DISC");
        // 2023-11-14 22:13:20.5 UTC is 23:13:20 at +01:00
        uint32_t packed = ((2023 - 1980) << 25) + (11 << 21) + (14 << 16) + (23 << 11) + (13 << 5) + 20 / 2;
        EXPECT_EQ(std::stoul(volumeSet.substr(0, 8), nullptr, 16), packed);
        EXPECT_EQ(isoTimeStamp::read(isoTimeStamp::Bytes(pvd.data() + 376, isoTimeStamp::byteLength)).offsetMinutes(), 60);
        EXPECT_EQ(stringFromImpEntity(std::span(pvd).subspan(388, 32)), UDFDeveloperID);

        std::span<const uint8_t> iuvd = sectorAt(image, base + 1);
        EXPECT_EQ(stringFromUdfEntity(std::span(iuvd).subspan(20, 32)), UDFLVInfo);
        // The entity's suffix starts 24 bytes into it, at 20 + 24, and opens with the UDF
        // revision, 2.50 written as hex digits.
        EXPECT_EQ(u16At(iuvd, 44), 0x0250);
        EXPECT_EQ(getOSTACompactEncodingString(std::span(iuvd).subspan(116, 128)).value(), "SAMPLE_DISC");

        std::span<const uint8_t> pd = sectorAt(image, base + 2);
        EXPECT_EQ(u16At(pd, 20), 1);
        EXPECT_EQ(stringFromFixedAscii(std::span(pd).subspan(25, 23)), "+NSR03");
        EXPECT_EQ(u32At(pd, 184), 1u);
        EXPECT_EQ(u32At(pd, 188), 288u);
        // Start and length describe the partition, so the length is the end sector less 288, not
        // the end sector itself.
        EXPECT_EQ(u32At(pd, 192), L.partitionEnd - 288);

        std::span<const uint8_t> lvd = sectorAt(image, base + 3);
        // The CRC covers what follows the 16-byte tag. The descriptor is 440 fixed bytes plus 70
        // bytes of partition maps, so 510 - 16 bytes are covered.
        EXPECT_EQ(u16At(sectorAt(image, base + 3), 10), 510 - 16);
        EXPECT_EQ(u32At(lvd, 212), 2048u);
        EXPECT_EQ(stringFromDomainEntity(std::span(lvd).subspan(216, 32)), UDFOSTACompliant);
        EXPECT_EQ(u16At(lvd, 240), 0x0250);
        EXPECT_EQ(lvd[242], 3);
        EXPECT_EQ(u32At(lvd, 248), 4096u);
        EXPECT_EQ(u32At(lvd, 252), 0u);
        // The file set is addressed through partition reference 1, the metadata partition, and
        // therefore at block 0 instead of a sector on the disc.
        EXPECT_EQ(u16At(lvd, 256), 1);
        EXPECT_EQ(u32At(lvd, 264), 70u);
        EXPECT_EQ(u32At(lvd, 268), 2u);
        EXPECT_EQ(u32At(lvd, 432), 4096u);
        EXPECT_EQ(u32At(lvd, 436), 64u);
        // Map 0 is a plain 6-byte map, and map 1 follows at 446 with 64 bytes for the metadata
        // partition. Together they are the 70 bytes checked at offset 264.
        EXPECT_EQ(lvd[440], 1);
        EXPECT_EQ(lvd[441], 6);
        EXPECT_EQ(lvd[446], 2);
        EXPECT_EQ(lvd[447], 64);
        EXPECT_EQ(stringFromUdfEntity(std::span(lvd).subspan(450, 32)), UDFMetadata);
        // The metadata file and its mirror are located relative to the partition start: block 0 is
        // sector 288. The value 0xFFFFFFFF at 494 says that there is no metadata bitmap.
        EXPECT_EQ(u32At(lvd, 486), 0u);
        EXPECT_EQ(u32At(lvd, 490), L.mirrorEntrySector - 288);
        EXPECT_EQ(u32At(lvd, 494), 0xFFFFFFFFu);
        EXPECT_EQ(u32At(lvd, 498), L.metadataSectors());
        EXPECT_EQ(u16At(lvd, 502), 32);
        EXPECT_EQ(lvd[504], 1);
    }
    // The integrity sequence lies outside both descriptor sequences, at the sector that the
    // logical volume descriptor names at offset 436.
    EXPECT_TRUE(validateDescriptor(descriptorAt(image, 64), 9));
    EXPECT_TRUE(validateDescriptor(descriptorAt(image, 65), 8));
    std::span<const uint8_t> lvid = sectorAt(image, 64);
    EXPECT_EQ(u32At(lvid, 28), 1u);
    // Must be above the IDs already given out. The sample uses IDs up to 27, so 28 is recorded.
    EXPECT_EQ(u64At(lvid, 40), L.nextUniqueID);
    EXPECT_EQ(u32At(lvid, 88), L.partitionEnd - 288);
    EXPECT_EQ(u32At(lvid, 92), L.metadataSectors());
    EXPECT_EQ(u32At(lvid, 128), 4u);  // files
    EXPECT_EQ(u32At(lvid, 132), 4u);  // directories with the root
    EXPECT_EQ(u16At(lvid, 136), 0x0250);
    EXPECT_EQ(u16At(lvid, 140), 0x0250);

    // Readers look for an anchor at sector 256, at the last sector and 256 sectors before the
    // last. With 768 sectors these are 256, 767 and 511, and each must name its own sector.
    for (uint32_t anchor : {256u, L.totalSectors - 257, L.totalSectors - 1}) {
        ASSERT_TRUE(validateDescriptor(descriptorAt(image, anchor), 2)) << anchor;
        std::span<const uint8_t> avdp = sectorAt(image, anchor);
        EXPECT_EQ(u32At(avdp, 12), anchor);
        EXPECT_EQ(u32At(avdp, 16), 32768u);
        EXPECT_EQ(u32At(avdp, 20), 32u);
        EXPECT_EQ(u32At(avdp, 28), L.totalSectors - 256);
    }
}

TEST(TMBVirtualUDFImage, MetadataFileSetDirectoriesAndMirror) {
    TestImage image = makeImage(sampleTree(), "SAMPLE_DISC");
    const auto& L = image.layout;
    std::span<const uint8_t> metadata = sectorAt(image, 288);
    ASSERT_TRUE(validateDescriptor(descriptorAt(image, 288), 266));
    EXPECT_EQ(u32At(metadata, 12), 0u);
    EXPECT_EQ(metadata[27], 250);
    EXPECT_EQ(u64At(metadata, 56), uint64_t{L.metadataSectors()} * 2048);
    // Eight bytes are one short descriptor, a length and a block without a partition reference.
    // That suffices because the metadata file lies in the same partition as its entry.
    EXPECT_EQ(u32At(metadata, 212), 8u);
    EXPECT_EQ(u32At(metadata, 216), L.metadataSectors() * 2048);
    EXPECT_EQ(u32At(metadata, 220), L.metadataStart - 288);

    ASSERT_TRUE(validateDescriptor(descriptorAt(image, 288 + 32), 256));
    std::span<const uint8_t> fsd = sectorAt(image, 320);
    EXPECT_EQ(u16At(fsd, 28), 3);
    EXPECT_EQ(getOSTACompactEncodingString(std::span(fsd).subspan(304, 32)).value(), "SAMPLE_DISC");
    const auto& root = L.nodes[0];
    EXPECT_EQ(root.sectorStart, 323u) << "root entry right behind the file set terminator";
    // Positions inside the directory area count from metadataStart, so the root entry at sector
    // 322 is block 2.
    EXPECT_EQ(u32At(fsd, 404), root.sectorStart - 1 - L.metadataStart);
    EXPECT_EQ(u16At(fsd, 408), 1);
    EXPECT_TRUE(validateDescriptor(descriptorAt(image, 321), 8));
    EXPECT_EQ(u32At(sectorAt(image, 321), 12), 1u);

    std::span<const uint8_t> rootEntry = sectorAt(image, root.sectorStart - 1);
    ASSERT_TRUE(validateDescriptor(descriptorAt(image, root.sectorStart - 1), 266));
    EXPECT_EQ(rootEntry[27], 4);
    EXPECT_EQ(u16At(rootEntry, 34) & 7, 0);
    // Read and execute for others, group and owner: 5 in each of three 5-bit groups, 5 + 160 +
    // 5120. The files below have 4228, which is 4 in each group and so read alone.
    EXPECT_EQ(u32At(rootEntry, 44), 5285u);
    EXPECT_EQ(u16At(rootEntry, 48), 3);  // 1 + BDMV + CERTIFICATE
    EXPECT_EQ(u64At(rootEntry, 200), 0u);
    // The 76 bytes of extended attributes are a 24-byte header and one 52-byte attribute.
    // Allocation descriptors follow them, hence at 216 + 76 = 292 in directory and file entries
    // alike.
    EXPECT_EQ(u32At(rootEntry, 208), 76u);
    EXPECT_TRUE(validateDescriptor(rootEntry.subspan(216, 24), 262));
    EXPECT_EQ(stringFromUdfEntity(std::span(rootEntry).subspan(216 + 24 + 16, 32)), UDFFreeEASpace);
    EXPECT_EQ(u32At(rootEntry, 216 + 76), root.byteLength);
    EXPECT_EQ(u32At(rootEntry, 216 + 80), root.sectorStart - L.metadataStart);

    // Root identifiers: parent (itself, ID 0), BDMV, CERTIFICATE, the two files.
    std::span<const uint8_t> fid = sectorAt(image, root.sectorStart);
    std::vector<std::vector<uint8_t>> names;
    std::size_t offset = 0;
    while (offset < root.byteLength) {
        // A failed check must end the test here, because the step to the next identifier is
        // computed from a length stored in this one.
        ASSERT_TRUE(validateDescriptor(fid.subspan(offset, root.byteLength - offset), 257));
        EXPECT_EQ(u32At(fid, offset + 12), root.sectorStart - L.metadataStart);
        uint8_t nameLength = fid[offset + 19];
        names.emplace_back(fid.begin() + offset + 38, fid.begin() + offset + 38 + nameLength);
        if (offset == 0) {
            // Parent (8) and directory (2) flags together. The root is its own parent, so the
            // identifier points back at the root entry.
            EXPECT_EQ(fid[18], 10);
            EXPECT_EQ(u32At(fid, 24), root.sectorStart - 1 - L.metadataStart);
            EXPECT_EQ(u32At(fid, 32), 0u);
        }
        // Rounded up to a multiple of 4: BDMV has 5 encoded bytes, and 38 + 5 = 43 becomes 44. The
        // sum over the directory must match the length that addDirectory() computed in advance.
        std::size_t length = (38 + nameLength + 3) / 4 * 4;
        offset += length;
    }
    EXPECT_EQ(offset, root.byteLength);
    ASSERT_EQ(names.size(), 5u);
    auto encoded = [](const std::string& name) {
        std::vector<uint8_t> bytes(255);
        bytes.resize(setOSTACompactEncodingString(name, bytes, false));
        return bytes;
    };
    EXPECT_TRUE(names[0].empty());
    EXPECT_EQ(names[1], encoded("BDMV"));
    EXPECT_EQ(names[2], encoded("CERTIFICATE"));
    EXPECT_EQ(names[3], encoded("\xCE\xA9mega caf\xC3\xA9.txt"));
    // The first byte of an encoded name gives the bits per character. The omega does not fit into
    // 8 bits, so the whole name uses 16.
    EXPECT_EQ(names[3][0], 16);
    EXPECT_EQ(names[4], encoded("empty"));
    EXPECT_EQ(fid[40 + 18], 2) << "directory characteristic";
    // One byte for the character width and four letters.
    EXPECT_EQ(fid[40 + 19], 5);

    // File entry of the stream: real-time file with one long descriptor in partition 0.
    const TMBVirtualUDFWrittenNode* stream = nullptr;
    for (const auto& node : L.nodes)
        if (node.name == "00000.m2ts") stream = &node;
    ASSERT_TRUE(stream);
    std::span<const uint8_t> entry = sectorAt(image, stream->sectorStart - 1);
    ASSERT_TRUE(validateDescriptor(descriptorAt(image, stream->sectorStart - 1), 266));
    EXPECT_EQ(entry[27], 249);
    // The low three bits select the descriptor form: 1 means long descriptors, which carry a
    // partition reference. File entries need it because they live in the metadata partition while
    // their data lies in partition 0.
    EXPECT_EQ(u16At(entry, 34) & 7, 1);
    EXPECT_EQ(u32At(entry, 44), 4228u);
    EXPECT_EQ(u16At(entry, 48), 1);
    EXPECT_EQ(u64At(entry, 56), 6144u * 3);
    EXPECT_EQ(u64At(entry, 72), 9u);
    EXPECT_EQ(u64At(entry, 200), stream->uniqueID);
    EXPECT_EQ(u32At(entry, 212), 16u);
    EXPECT_EQ(u32At(entry, 292), 6144u * 3);
    // Counted from the partition start: data at sector 384 is block 96.
    EXPECT_EQ(u32At(entry, 296), stream->extents[0].sectorStart - 288);
    EXPECT_EQ(u16At(entry, 300), 0);
    EXPECT_EQ(stream->extents[0].sectorStart % 32, 0u);

    // The mirror: its own entry (type 251, own block), then the directory area byte for byte.
    std::span<const uint8_t> mirror = sectorAt(image, L.mirrorEntrySector);
    ASSERT_TRUE(validateDescriptor(descriptorAt(image, L.mirrorEntrySector), 266));
    EXPECT_EQ(mirror[27], 251);
    EXPECT_EQ(u32At(mirror, 12), L.mirrorEntrySector - 288);
    EXPECT_EQ(u32At(mirror, 220), L.mirrorMetadataStart - 288);
    // The copy can be identical because tags and addresses in the directory area count from the
    // start of that area, not from the disc. The first two iterators may form a range since both
    // spans view the same vector.
    EXPECT_TRUE(std::equal(sectorAt(image, L.metadataStart).begin(), sectorAt(image, L.metadataEnd).begin(),
                           sectorAt(image, L.mirrorMetadataStart).begin()));
}

TEST(TMBVirtualUDFImage, LargeFileGetsSplitLongDescriptorsAndExtentLimit) {
    TMBVirtualUDFImageLayout layout;
    layout.metadataStart = 320;
    layout.metadataEnd = 352;
    TMBVirtualUDFWrittenNode file;
    file.name = "big";
    file.sectorStart = 330;
    // An extent length has 30 bits, so 2.5 GiB cannot be one descriptor. It is split into pieces
    // of 0x3FFF0000 bytes, 524256 whole sectors, so the next piece starts on a sector boundary.
    // Two such pieces and a rest of 537001984 bytes make three descriptors of 16 bytes.
    file.byteLength = 2684354560ull;  // 2.5 GiB
    file.sectorLength = static_cast<uint32_t>(file.byteLength / 2048);
    file.extents.push_back({1000, file.byteLength});
    std::vector<uint8_t> sector(2048, 0);
    Writer::writeFileEntry(sector, layout, file);
    ASSERT_TRUE(validateDescriptor(sector, 266));
    ASSERT_EQ(u32At(sector, 212), 48u);
    std::span<const uint8_t> ad = std::span<const uint8_t>(sector).subspan(292);
    EXPECT_EQ(u32At(ad, 0), 0x3FFF0000u);
    EXPECT_EQ(u32At(ad, 4), 1000u - 288);
    EXPECT_EQ(u32At(ad, 16), 0x3FFF0000u);
    EXPECT_EQ(u32At(ad, 20), 1000u - 288 + 0x3FFF0000u / 2048);
    EXPECT_EQ(u32At(ad, 32), 2684354560u - 2 * 0x3FFF0000u);
    EXPECT_EQ(u32At(ad, 36), 1000u - 288 + 2 * (0x3FFF0000u / 2048));

    EXPECT_EQ(Writer::maximumFileExtents(), 55u);
    file.extents.clear();
    // Leaves a one-sector gap between extents, so neighbours do not touch and cannot be counted as
    // one. 56 is just above the limit; removing the last one shows that 55 is still accepted.
    for (uint32_t i = 0; i < 56; ++i) file.extents.push_back({1000 + 2 * i, 2048});
    EXPECT_EQ(Writer::countFileExtents(file.extents), 56u);
    EXPECT_THROW(Writer::writeFileEntry(sector, layout, file), TMBInternalInconsistency);
    file.extents.pop_back();
    EXPECT_NO_THROW(Writer::writeFileEntry(sector, layout, file));
}

TEST(TMBVirtualUDFImage, WritesOutsideTheirBufferAreRefused) {
    TMBVirtualUDFImageLayout layout;
    std::vector<uint8_t> small(100, 0);
    EXPECT_THROW(Writer::writePrimaryVolumeDescriptor(small, layout, 32), TMBInternalInconsistency);
    TestImage image = makeImage(sampleTree(), "X");
    // The sample's directory area ends at sector 352, so a preamble of 300 sectors has no room for
    // it.
    EXPECT_THROW(TMBVirtualUDFAmbleWriter::makeUDFPreamble(image.layout, 300), TMBInternalInconsistency)
        << "directory area beyond the preamble";
    auto crowded = image.layout;
    // The root's 248 identifier bytes now have no sector to go into. The layout is copied first,
    // so the image's own layout stays as it was.
    crowded.nodes[0].sectorLength = 0;
    EXPECT_THROW(TMBVirtualUDFAmbleWriter::makeUDFPreamble(crowded, image.preambleSectors), TMBInternalInconsistency);
}

TEST(TMBVirtualUDFImage, IndependentReadersAcceptTheImage) {
    TestImage image = makeImage(sampleTree(), "SAMPLE_DISC");
    std::string path = writeTemporaryImage(image, "tamber-udf");
    // Records whether at least one reader was available, so that a machine without them reports a
    // skip instead of a pass that tested nothing.
    bool checked = false;
    if (hasTool("udfinfo")) {
        checked = true;
        int status;
        // The path stands in single quotes for the shell, and error output is merged into the text
        // so that a failing check can show it.
        std::string info = runCommand("udfinfo '" + path + "' 2>&1", status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_NE(info.find("udfrev=2.50"), std::string::npos) << info;
        EXPECT_NE(info.find("numfiles=4"), std::string::npos) << info;
        EXPECT_NE(info.find("numdirs=4"), std::string::npos) << info;
        EXPECT_NE(info.find("vid=SAMPLE_DISC"), std::string::npos) << info;
    }
    if (hasTool("7z")) {
        checked = true;
        int status;
        std::string list = runCommand("7z l -slt '" + path + "' 2>&1", status);
        EXPECT_EQ(status, 0) << list;
        // The search text spans three lines, so it ties the size to this very path; 18432 is 6144
        // * 3.
        EXPECT_NE(list.find("Path = BDMV/STREAM/00000.m2ts\nFolder = -\nSize = 18432"), std::string::npos) << list;
        EXPECT_NE(list.find("Path = BDMV/index.bdmv\nFolder = -\nSize = 100"), std::string::npos) << list;
        EXPECT_NE(list.find("Path = \xCE\xA9mega caf\xC3\xA9.txt\nFolder = -\nSize = 5000"), std::string::npos) << list;
        EXPECT_NE(list.find("Path = empty\nFolder = -\nSize = 0"), std::string::npos) << list;
    }
#ifdef TAMBER_HAVE_UDFREAD
    checked = true;
    udfread* reader = udfread_init();
    ASSERT_TRUE(reader);
    ASSERT_EQ(udfread_open(reader, path.c_str()), 0);
    EXPECT_STREQ(udfread_get_volume_id(reader), "SAMPLE_DISC");
    // Returns an empty vector when the file cannot be opened or is read short. An empty result
    // thus means failure, and the comparisons below use files that have content.
    auto readAll = [&](const char* name) {
        std::vector<uint8_t> data;
        UDFFILE* file = udfread_file_open(reader, name);
        if (!file) return data;
        data.resize(static_cast<std::size_t>(udfread_file_size(file)));
        ssize_t got = udfread_file_read(file, data.data(), data.size());
        if (got != static_cast<ssize_t>(data.size())) data.clear();
        udfread_file_close(file);
        return data;
    };
    const auto tree = sampleTree();
    EXPECT_EQ(readAll("/BDMV/STREAM/00000.m2ts"), tree.directories[0].directories[0].files[0].data);
    EXPECT_EQ(readAll("/BDMV/index.bdmv"), tree.directories[0].files[0].data);
    EXPECT_EQ(readAll("/\xCE\xA9mega caf\xC3\xA9.txt"), tree.files[0].data);
    UDFDIR* dir = udfread_opendir(reader, "/CERTIFICATE");
    EXPECT_TRUE(dir);
    if (dir) udfread_closedir(dir);
    udfread_close(reader);
#endif
    // Has to come before the skip, which leaves the test at once.
    std::filesystem::remove(path);
    if (!checked) GTEST_SKIP() << "no independent UDF reader installed";
}
