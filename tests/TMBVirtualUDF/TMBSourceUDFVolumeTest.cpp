/*
 * Opens UDF images as source volumes and checks names, placements, bytes and error texts against
 * what is known about each image. The images come from a stored disc with a matching folder, from
 * trees written by the test image writer, and from mkudffs where it is installed. The fixture
 * turns bytes into a temporary file, the file into a driver and the driver into a volume, which it
 * keeps for the test body and for TearDown. The damage tests write a small tree, change chosen
 * fields in its structures and compare the outcome of opening it. Sector offsets of files and
 * extents count from the start of the partition, so they are compared with absolute sectors minus
 * that start.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMBSourceUDFVolume.h"
#include "TMBSourceVolumeOpener.h"
#include "TMBTransactionRootObject.h"
#include "TestFiles.h"
#include "UDFImageDriver.h"
#include "UDFTestFields.h"
#include "UDFTestImages.h"

namespace fs = std::filesystem;

namespace {
class UDFReaderTestRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(UDFReaderTestRoot, TMBTransactionRootObject)
};
TMB_TRANSACTION_CLASS_DEFINE(UDFReaderTestRoot)

// Every file below a folder by its path from the folder ("/BDMV/index.bdmv").
std::map<std::string, fs::path> filesBelow(const fs::path& folder) {
    std::map<std::string, fs::path> files;
    // Folders produce no entry of their own, so an empty folder leaves no trace in the map and has
    // to be checked separately.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files["/" + fs::relative(entry.path(), folder).string()] = entry.path();
    return files;
}

// A file directly in the root gets a path such as "/hello.txt", because the root's directory path
// is empty. The keys therefore match those of filesBelow.
std::string filePath(TMBSourceFile& file) { return file.parentDirectory()->directoryPath() + "/" + file.nodeName(); }

class TMBSourceUDFVolumeTest : public testing::Test {
protected:
    void SetUp() override { root = TMBTransactionRootObject::createRoot<UDFReaderTestRoot>(); }
    // The volume is null when opening failed or when a test has already released it. Its resources
    // go first, while the root and its transaction still exist.
    void TearDown() override {
        if (volume) volume->releaseResources();
        if (root->hasAnyTransactionBegun()) root->cancelTransaction();
    }
    // Returns null if either the driver or the volume cannot be made. The volume member is
    // overwritten only once there is a driver, so a driver failure leaves an earlier volume in
    // place.
    TMBRef<TMBSourceUDFVolume> open(const std::string& path, TMBErrorRef* error = nullptr) {
        TMBRef<UDFDriver> driver;
        if (!UDFImageDriver::getDriverForImageFile(path, false, &driver, error)) return nullptr;
        volume = TMBSourceUDFVolume::sourceVolumeWithDriver(driver, root.get(), error);
        return volume;
    }
    TMBRef<TMBSourceUDFVolume> openBytes(const std::vector<uint8_t>& bytes, TMBErrorRef* error = nullptr) {
        // The fixture holds the temporary file because the volume still reads file data from it
        // after this method returns.
        image = UDFTestImages::temporaryFile(bytes, testing::UnitTest::GetInstance()->current_test_info()->name());
        return open(image.path(), error);
    }
    // Folds success and failure into one string, so that a table of damages can state either
    // outcome as text to search for.
    std::string openingError(const std::vector<uint8_t>& bytes) {
        TMBErrorRef error;
        if (openBytes(bytes, &error)) return "opened";
        return error ? error->localizedDescription() : "no error";
    }
    // The files of the volume by path.
    std::map<std::string, TMBRef<TMBSourceFile>> filesByPath() {
        std::map<std::string, TMBRef<TMBSourceFile>> files;
        for (std::size_t i = 0; i < volume->countOfVolumeFiles(); ++i) {
            TMBRef<TMBSourceFile> file = volume->objectInVolumeFilesAtIndex(i);
            files[filePath(*file)] = file;
        }
        return files;
    }

    TMBRef<UDFReaderTestRoot> root;
    TMBRef<TMBSourceUDFVolume> volume;
    UDFTestImages::TemporaryFile image;
};
}  // namespace

TEST_F(TMBSourceUDFVolumeTest, ThirdPartyImageGivesTheBytesOfTheFolderDisc) {
    TMBErrorRef error;
    ASSERT_TRUE(open(TAMBER_TEST_DATA "/disc-simple.iso", &error)) << error->localizedDescription();
    EXPECT_EQ(volume->volumeIdentifier(), "DISC_SIMPLE");
    EXPECT_TRUE(volume->isVolumeUDF2());
    // The volume length is counted in sectors of 2048 bytes, so it has to equal the size of the
    // whole image file divided by 2048.
    EXPECT_EQ(volume->volumeSectorLength(), fs::file_size(TAMBER_TEST_DATA "/disc-simple.iso") / 2048);
    EXPECT_EQ(volume->fileSectorBase(), 288u);
    // Empty folders of the disc are kept.
    EXPECT_TRUE(volume->directoryForPath("/bdmv/jar"));
    EXPECT_TRUE(volume->directoryForPath("/CERTIFICATE/BACKUP"));

    const auto folder = filesBelow(TAMBER_TEST_DATA "/disc-simple");
    const auto files = filesByPath();
    // Equal counts together with the lookup of each folder path below prove a one-to-one match.
    // Without the count, surplus files on the image would go unnoticed.
    ASSERT_EQ(files.size(), folder.size());
    for (const auto& [path, hostPath] : folder) {
        ASSERT_TRUE(files.count(path)) << path;
        TMBSourceUDFFile* file = files.at(path)->asUDFFile();
        std::optional<TMBValue::Bytes> data = TMBSourceVolume::allDataFromSourceFile(file);
        ASSERT_TRUE(data) << path;
        EXPECT_EQ(*data, readFile(hostPath)) << path;
        // Lengths round up to whole sectors: 2048 bytes take one sector, 2049 bytes take two and
        // an empty file takes none.
        EXPECT_EQ(file->sectorLength(), (file->byteLength() + 2047) / 2048) << path;
    }
}

TEST_F(TMBSourceUDFVolumeTest, FilesAndExtentsAreSortedBySectorAndExtentsPointAtTheirFiles) {
    ASSERT_TRUE(open(TAMBER_TEST_DATA "/disc-simple.iso"));
    uint32_t previous = 0;
    for (std::size_t i = 0; i < volume->countOfVolumeFiles(); ++i) {
        TMBSourceUDFFile* file = volume->objectInVolumeFilesAtIndex(i)->asUDFFile();
        // Equal offsets are allowed, since an empty file takes no sectors and can share its offset
        // with a neighbour.
        EXPECT_GE(file->sectorOffset(), previous);
        previous = file->sectorOffset();
        ASSERT_GE(file->countOfFileExtents(), 1u);
        for (std::size_t e = 0; e < file->countOfFileExtents(); ++e)
            EXPECT_EQ(file->objectInFileExtentsAtIndex(e)->extentFile()->nodeName(), file->nodeName());
    }
    previous = 0;
    // With at least one extent per file, equal totals mean that each file of this image lies in a
    // single extent.
    ASSERT_EQ(volume->countOfVolumeExtents(), volume->countOfVolumeFiles());
    for (std::size_t i = 0; i < volume->countOfVolumeExtents(); ++i) {
        TMBRef<TMBSourceUDFExtent> extent = volume->objectInVolumeExtentsAtIndex(i);
        EXPECT_GE(extent->sectorOffset(), previous);
        previous = extent->sectorOffset();
        // Extent offsets are relative to the partition, so the base is added before comparing with
        // the length of the whole volume.
        EXPECT_LE(volume->fileSectorBase() + extent->sectorOffset() + extent->sectorLength(), volume->volumeSectorLength());
    }
}

namespace {
using UDFTestImages::Directory;
using UDFTestImages::File;
using UDFTestImages::pattern;

// A disc-like tree: a stream in three extents, names in both compressions, an empty file, an empty
// folder, and a folder whose identifiers fill several sectors.
Directory writerTree() {
    Directory root;
    Directory bdmv{"BDMV", {}, {{"index.bdmv", pattern(100, 2), {}}}};
    // The three extents add up to the 18432 bytes of the stream and cover 2, 4 and 3 whole
    // sectors.
    bdmv.directories.push_back({"STREAM", {}, {{"00000.m2ts", pattern(6144 * 3, 1), {4096, 8192, 6144}}}});
    Directory many{"MANY", {}, {}};
    // An identifier takes at least 38 fixed bytes, one compression byte and a name of 34 or more
    // characters. Sixty of them need at least 60 * 73 = 4380 bytes, which is more than two
    // sectors, so some identifiers cross a sector boundary. The file lengths all differ, so data
    // handed to the wrong file is noticed.
    for (int i = 0; i < 60; ++i)
        many.files.push_back({"file number " + std::to_string(i) + " with a long name.txt", pattern(10 + i, 100 + i), {}});
    root.directories.push_back(bdmv);
    root.directories.push_back({"CERTIFICATE", {}, {}});
    root.directories.push_back(many);
    // The Greek capital omega does not fit into one byte per character, so this name needs the
    // 16-bit form. The accented letter in the next name still fits the 8-bit form.
    root.files.push_back({"\xCE\xA9mega caf\xC3\xA9.txt", pattern(5000, 3), {}});
    root.files.push_back({"caf\xC3\xA9 latin.txt", pattern(3, 4), {}});
    root.files.push_back({"empty", {}, {}});
    return root;
}
}  // namespace

// Reads back what the writer produced and compares it with both the source tree and the layout the
// writer reports. Nodes are looked up by bare name, without a folder, so names in the tree have to
// be unique.
TEST_F(TMBSourceUDFVolumeTest, WriterImageGivesBackPlacementsAndBytes) {
    UDFTestImages::Image written = UDFTestImages::makeImage(writerTree(), "ROUND_TRIP");
    ASSERT_GT(written.node("MANY").byteLength, 2u * 2048) << "identifiers must straddle sectors";
    TMBErrorRef error;
    ASSERT_TRUE(openBytes(written.bytes, &error)) << error->localizedDescription();
    const TMBVirtualUDFImageLayout& layout = written.layout;
    EXPECT_EQ(volume->volumeIdentifier(), "ROUND_TRIP");
    EXPECT_TRUE(volume->isVolumeUDF2());
    EXPECT_EQ(volume->volumeSectorLength(), layout.totalSectors);
    EXPECT_EQ(volume->fileSectorBase(), layout.partitionStart);
    EXPECT_EQ(volume->directorySectorBase(), layout.metadataStart);
    EXPECT_EQ(volume->directoryForPath("/MANY")->countOfDirectoryNodes(), 60u);
    EXPECT_EQ(volume->directoryForPath("/CERTIFICATE")->countOfDirectoryNodes(), 0u);

    const auto files = filesByPath();
    ASSERT_EQ(files.size(), layout.fileCount);
    // A std::function is used because the lambda calls itself for subfolders. An ASSERT inside it
    // leaves only the current call, and the callers go on with their remaining entries.
    std::function<void(const Directory&, const std::string&)> check = [&](const Directory& directory, const std::string& path) {
        for (const Directory& sub : directory.directories) check(sub, path + "/" + sub.name);
        for (const File& expected : directory.files) {
            const std::string filePath = path + "/" + expected.name;
            ASSERT_TRUE(files.count(filePath)) << filePath;
            TMBSourceUDFFile* file = files.at(filePath)->asUDFFile();
            // A failed read is replaced by a non-empty value, so it cannot pass for the correct
            // content of an empty file.
            EXPECT_EQ(TMBSourceVolume::allDataFromSourceFile(file).value_or(TMBValue::Bytes{1}), expected.data) << filePath;
            const TMBVirtualUDFWrittenNode& node = written.node(expected.name);
            // The writer records no extents for an empty file, but the reader still gives it one
            // extent of length zero. Code that takes the first extent of a file can rely on that.
            if (node.extents.empty()) {
                ASSERT_EQ(file->countOfFileExtents(), 1u);
                EXPECT_EQ(file->objectInFileExtentsAtIndex(0)->byteLength(), 0u);
                EXPECT_EQ(file->objectInFileExtentsAtIndex(0)->sectorLength(), 0u);
                continue;
            }
            ASSERT_EQ(file->countOfFileExtents(), node.extents.size()) << filePath;
            for (std::size_t i = 0; i < node.extents.size(); ++i) {
                TMBRef<TMBSourceUDFExtent> extent = file->objectInFileExtentsAtIndex(i);
                // The writer reports absolute sectors, so the partition start is subtracted to get
                // the offset the reader uses.
                EXPECT_EQ(extent->sectorOffset(), node.extents[i].sectorStart - layout.partitionStart) << filePath;
                EXPECT_EQ(extent->byteLength(), node.extents[i].byteLength) << filePath;
            }
            EXPECT_EQ(file->sectorOffset(), node.extents[0].sectorStart - layout.partitionStart);
        }
    };
    check(writerTree(), "");
}

// An empty file has no data to take a position from, so its offset follows from its predecessor.
// The first file's 5000 bytes fill three sectors, which puts the empty file three sectors after
// the start of the first.
TEST_F(TMBSourceUDFVolumeTest, EmptyFileLiesWhereThePreviousFileEnds) {
    Directory root;
    root.files = {{"first", pattern(5000, 1), {}}, {"empty", {}, {}}};
    UDFTestImages::Image written = UDFTestImages::makeImage(root, "EMPTY");
    ASSERT_TRUE(openBytes(written.bytes));
    const auto files = filesByPath();
    TMBSourceUDFFile* first = files.at("/first")->asUDFFile();
    TMBSourceUDFFile* empty = files.at("/empty")->asUDFFile();
    EXPECT_EQ(empty->byteLength(), 0u);
    EXPECT_EQ(empty->sectorLength(), 0u);
    // Partition-relative, like every other offset.
    EXPECT_EQ(empty->sectorOffset(), first->sectorOffset() + first->sectorLength());
    EXPECT_EQ(TMBSourceVolume::allDataFromSourceFile(empty).value_or(TMBValue::Bytes{1}), TMBValue::Bytes{});
}

TEST_F(TMBSourceUDFVolumeTest, ProducerCopiesExactlyTheRangeAcrossExtents) {
    Directory root;
    const std::vector<uint8_t> data = pattern(6144 * 3, 9);
    // The extents join at bytes 4096 and 12288 of the file, and the ranges below are chosen around
    // these joins and the sector boundaries.
    root.files = {{"stream", data, {4096, 8192, 6144}}};
    UDFTestImages::Image written = UDFTestImages::makeImage(root, "RANGES");
    ASSERT_TRUE(openBytes(written.bytes));
    TMBRef<TMBDataProducer> producer = filesByPath().at("/stream")->dataProducer();
    ASSERT_TRUE(producer);
    struct Range {
        uint64_t offset, length;
    };
    // In order, the ranges lie inside one sector, cross a sector boundary at 2048, cross the first
    // join at 4096, cover the whole file, take the last byte of the second extent and take the
    // last three bytes of the file.
    for (Range range : {Range{10, 100}, Range{2040, 20}, Range{4000, 5000}, Range{0, data.size()}, Range{12287, 1},
                        Range{data.size() - 3, 3}}) {
        // One guard byte on each side of the target shows whether a read that is not aligned to
        // sectors spills over the requested range.
        std::vector<uint8_t> buffer(range.length + 2, 0xEE);
        ASSERT_TRUE(producer->produceDataInBuffer(buffer.data() + 1, range.length, range.offset)) << range.offset;
        EXPECT_EQ(buffer.front(), 0xEE);
        EXPECT_EQ(buffer.back(), 0xEE) << "no byte written past the range";
        EXPECT_TRUE(std::equal(buffer.begin() + 1, buffer.end() - 1, data.begin() + static_cast<std::ptrdiff_t>(range.offset)))
            << range.offset;
    }
    // Starts at the last byte, 18431, and asks for two, so the range ends one byte past the data.
    // The producer has to refuse it rather than deliver a shorter piece.
    EXPECT_FALSE(producer->produceDataInBuffer(std::vector<uint8_t>(2).data(), 2, data.size() - 1));
    producer->releaseDataProducer();
}

// mkudffs writes UDF 2.50 only for write-once BD media: a virtual partition with its allocation table.
TEST_F(TMBSourceUDFVolumeTest, MkudffsImageOpensAsAnEmptyVolume) {
    if (std::system("command -v mkudffs >/dev/null 2>&1") != 0) GTEST_SKIP() << "mkudffs (udftools) is not installed";
    // The file is given its full size in advance, because mkudffs formats an existing file. 8 MiB
    // make 4096 sectors of 2048 bytes.
    image = UDFTestImages::temporaryFile(std::vector<uint8_t>(8 * 1024 * 1024), "mkudffs");
    const std::string command = "mkudffs --media-type=bdr --udfrev=0x0250 --label=MKUDFFS '" + image.path() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    TMBErrorRef error;
    ASSERT_TRUE(open(image.path(), &error)) << error->localizedDescription();
    EXPECT_TRUE(volume->isVolumeUDF2());
    EXPECT_EQ(volume->volumeIdentifier(), "MKUDFFS");
    EXPECT_EQ(volume->volumeSectorLength(), 8u * 1024 * 1024 / 2048);
    EXPECT_EQ(volume->rootDirectory()->countOfDirectoryNodes(), 0u);
    EXPECT_EQ(volume->countOfVolumeFiles(), 0u);
}

TEST_F(TMBSourceUDFVolumeTest, OpenerTakesFoldersAndImages) {
    TMBErrorRef error;
    TMBRef<TMBSourceVolume> fromImage = TMBSourceVolumeOpener::sourceVolumeWithPath(TAMBER_TEST_DATA "/disc-simple.iso",
                                                                                    root.get(), &error);
    ASSERT_TRUE(fromImage && fromImage->asUDFVolume()) << error->localizedDescription();
    // This test does not set the fixture's volume, so TearDown would not release the image. The
    // comparison further down runs after the release and works on the nodes already read.
    fromImage->releaseResources();
    TMBRef<TMBSourceVolume> fromFolder = TMBSourceVolumeOpener::sourceVolumeWithPath(TAMBER_TEST_DATA "/disc-simple",
                                                                                     root.get(), &error);
    ASSERT_TRUE(fromFolder && fromFolder->asMacVolume());
    bool conformant = false;
    fromImage->verifyWithOldSourceVolume(*fromFolder, &conformant, nullptr);
    EXPECT_FALSE(conformant) << "the image keeps empty folders that git drops from the folder version";
    EXPECT_FALSE(TMBSourceVolumeOpener::sourceVolumeWithPath("/nonexistent/x.iso", root.get(), &error));
}

namespace {
Directory smallTree() {
    Directory root;
    Directory bdmv{"BDMV", {}, {}};
    // The two extents of 4096 and 904 bytes make up the 5000 bytes of the file. Only the last one
    // may end inside a sector, and a damage below breaks this rule in the first.
    bdmv.directories.push_back({"STREAM", {}, {{"a.m2ts", pattern(5000, 7), {4096, 904}}}});
    root.directories.push_back(bdmv);
    root.files.push_back({"hello.txt", pattern(100, 8), {}});
    return root;
}

// Reads the name from a file identifier descriptor: the length of the name is at byte 19, the
// length of the implementation use at byte 36, and the name follows the 38 fixed bytes and the
// implementation use. "hello.txt" has a stored length of 10, for the compression code 8 and nine
// characters. Names in the 16-bit form and the nameless parent entry give an empty string.
std::string identifierName(std::span<const uint8_t> identifier) {
    const std::size_t nameOffset = 38 + u16At(identifier, 36);
    // The lengths may already have been damaged by an earlier edit, and subspan must not be asked
    // for more than the descriptor holds.
    if (nameOffset + identifier[19] > identifier.size()) return "";
    std::span<const uint8_t> name = identifier.subspan(nameOffset, identifier[19]);
    return name.size() > 1 && name[0] == 8 ? std::string(name.begin() + 1, name.end()) : "";
}

// Edits the identifier of one name in a directory.
void editIdentifier(UDFTestImages::Image& image, const std::string& directory, const std::string& name,
                    const std::function<void(std::span<uint8_t>)>& edit) {
    // The edit runs on the identifiers whose current name matches, so a name that is not found
    // changes nothing. An empty directory name stands for the root.
    image.editIdentifiers(directory, [&](std::span<uint8_t> identifier) {
        if (identifierName(identifier) == name) edit(identifier);
    });
}

// The first allocation descriptor of an extended file entry.
std::span<uint8_t> firstDescriptor(std::span<uint8_t> entry) { return entry.subspan(216 + u32At(entry, 208)); }

// One way to harm a freshly written image, and the outcome the reader must give for it.
struct Damage {
    const char* what;
    std::function<void(UDFTestImages::Image&)> apply;
    const char* expected;  // part of the error text; "opened" when the volume must open
};
}  // namespace

TEST_F(TMBSourceUDFVolumeTest, DamagedStructuresAreRefusedWithAClearError) {
    const std::vector<Damage> damages = {
        {"slash in a name", [](auto& image) {
             // The byte after the fixed part and the implementation use is the compression code,
             // so an offset of 3 reaches the third character and "hello.txt" becomes "he/lo.txt".
             // A slash would make the name look like a path.
             editIdentifier(image, "", "hello.txt", [](std::span<uint8_t> fid) { fid[38 + u16At(fid, 36) + 3] = '/'; });
         }, "\"he/lo.txt\" on the volume"},
        {"unknown compression", [](auto& image) {
             // The first byte of the stored name selects the character form. 8 and 16 are the
             // valid choices for names, so 9 must be reported.
             editIdentifier(image, "", "hello.txt", [](std::span<uint8_t> fid) { fid[38 + u16At(fid, 36)] = 9; });
         }, "unknown character compression 9"},
        {"implementation use beyond the directory", [](auto& image) {
             // The name would start at 38 + 3000 bytes, far past the end of a directory with two
             // short names.
             editIdentifier(image, "", "hello.txt", [](std::span<uint8_t> fid) { setU16At(fid, 36, 3000); });
         }, "invalid descriptor at sector"},
        {"name beyond the directory", [](auto& image) {
             editIdentifier(image, "", "hello.txt", [](std::span<uint8_t> fid) { fid[19] = 255; });
         }, "invalid descriptor at sector"},
        {"folder pointing at its parent", [](auto& image) {
             const uint32_t parent = image.entryBlock("BDMV");
             // Byte 24 of an identifier holds the block of the entry it points to. STREAM now
             // leads back to the folder that contains it, and a reader that followed it would
             // never come to an end.
             editIdentifier(image, "BDMV", "STREAM", [parent](std::span<uint8_t> fid) { setU32At(fid, 24, parent); });
         }, "\"STREAM\" is invalid or leads back"},
        {"folder pointing at the root", [](auto& image) {
             const uint32_t root = image.entryBlock("");
             editIdentifier(image, "", "BDMV", [root](std::span<uint8_t> fid) { setU32At(fid, 24, root); });
         }, "\"BDMV\" is invalid or leads back"},
        {"entry block outside the metadata", [](auto& image) {
             editIdentifier(image, "", "hello.txt", [](std::span<uint8_t> fid) { setU32At(fid, 24, 0x7FFFFFF0); });
         }, "\"hello.txt\" is invalid"},
        {"extended attributes beyond the entry", [](auto& image) {
             // Byte 208 of the entry is the length of its extended attributes. 5000 bytes cannot
             // fit into an entry of one 2048-byte sector.
             image.editEntry("hello.txt", [](std::span<uint8_t> entry) { setU32At(entry, 208, 5000); });
         }, "\"hello.txt\" is invalid"},
        {"descriptors beyond the entry", [](auto& image) {
             // Byte 212 is the length of the allocation descriptors, which start at byte 216 or
             // later, so 4000 bytes also run past the sector.
             image.editEntry("hello.txt", [](std::span<uint8_t> entry) { setU32At(entry, 212, 4000); });
         }, "\"hello.txt\" is invalid"},
        {"extent beyond the volume", [](auto& image) {
             // An allocation descriptor holds the length at byte 0, the block at byte 4 and the
             // partition reference at byte 8. This damage and the next three each change one of
             // these fields.
             image.editEntry("hello.txt", [](std::span<uint8_t> entry) { setU32At(firstDescriptor(entry), 4, 0x7FFFFFF0); });
         }, "\"hello.txt\" reaches beyond the end"},
        {"unknown partition", [](auto& image) {
             image.editEntry("hello.txt", [](std::span<uint8_t> entry) { setU16At(firstDescriptor(entry), 8, 5); });
         }, "refers to partition 5"},
        {"unrecorded extent", [](auto& image) {
             // The two highest bits of the length give the kind of extent, and the value 1 there
             // means allocated but not recorded. The lower 30 bits still hold the 100 bytes of the
             // file.
             image.editEntry("hello.txt", [](std::span<uint8_t> entry) { setU32At(firstDescriptor(entry), 0, 100 | 1u << 30); });
         }, "unrecorded extents"},
        {"first extent not whole sectors", [](auto& image) {
             // 4000 is not a multiple of 2048 and another extent follows, so the file would have a
             // gap in the middle of its data.
             image.editEntry("a.m2ts", [](std::span<uint8_t> entry) { setU32At(firstDescriptor(entry), 0, 4000); });
         }, "\"a.m2ts\" has a data extent that does not end"},
        {"damaged name after a folder with a damaged file: the folder's error comes first", [](auto& image) {
             // Two damages at once fix the order of reading: the contents of BDMV are read before
             // the name that comes after it is decoded.
             image.editEntry("a.m2ts", [](std::span<uint8_t> entry) { setU32At(firstDescriptor(entry), 0, 4000); });
             editIdentifier(image, "", "hello.txt", [](std::span<uint8_t> fid) { fid[38 + u16At(fid, 36)] = 9; });
         }, "\"a.m2ts\" has a data extent that does not end"},
        {"deleted entry is left out", [](auto& image) {
             // Byte 18 holds the characteristics of an identifier: bit 0 is hidden, bit 1 is
             // directory and bit 2 is deleted.
             editIdentifier(image, "", "hello.txt", [](std::span<uint8_t> fid) { fid[18] = 0x04; });
         }, "opened"},
        {"hidden folder stays a folder", [](auto& image) {
             // 0x03 sets hidden and directory together, so a reader that compared the whole byte
             // with 0x02 would take the folder for a file.
             editIdentifier(image, "", "BDMV", [](std::span<uint8_t> fid) { fid[18] = 0x03; });
         }, "opened"},
        {"damaged anchor", [](auto& image) { std::fill_n(image.sector(256).begin(), 2048, 0); },
         "invalid descriptor at sector 256 (expected tag 2)"},
        {"damaged main sequence, reserve intact", [](auto& image) { std::fill_n(image.sector(32).begin(), 6 * 2048, 0); }, "opened"},
        {"both sequences damaged", [](auto& image) {
             // With both copies of the volume descriptors zeroed there is nothing left to fall
             // back on. The case before this one zeroes just the main copy and must open.
             std::fill_n(image.sector(32).begin(), 6 * 2048, 0);
             std::fill_n(image.sector(image.layout.reserveSequenceStart()).begin(), 6 * 2048, 0);
         }, "no primary volume, partition or logical volume descriptor"},
        {"metadata file and mirror damaged", [](auto& image) {
             // The entry of the metadata file is in the first sector of the partition, and its
             // mirror has an entry elsewhere. The image becomes unreadable once both are gone.
             std::fill_n(image.sector(image.layout.partitionStart).begin(), 2048, 0);
             std::fill_n(image.sector(image.layout.mirrorEntrySector).begin(), 2048, 0);
         }, "neither a file set descriptor nor a valid metadata file"},
        {"metadata file damaged, mirror intact", [](auto& image) {
             std::fill_n(image.sector(image.layout.partitionStart).begin(), 2048, 0);
         }, "opened"},
        {"image cut short", [](auto& image) { image.bytes.resize(300 * 2048); }, "could not be read at sectors"},
    };
    for (const Damage& damage : damages) {
        // Each damage gets a new image, so the effects of earlier ones cannot add up.
        UDFTestImages::Image written = UDFTestImages::makeImage(smallTree(), "DAMAGED");
        damage.apply(written);
        const std::string result = openingError(written.bytes);
        EXPECT_NE(result.find(damage.expected), std::string::npos) << damage.what << ": " << result;
        // Only the damages that must still open leave a volume behind. Clearing the member keeps
        // TearDown from releasing the same volume again.
        if (volume) {
            volume->releaseResources();
            volume = nullptr;
        }
    }
}

TEST_F(TMBSourceUDFVolumeTest, HiddenFoldersAreFoldersAndDeletedEntriesAreLeftOut) {
    UDFTestImages::Image written = UDFTestImages::makeImage(smallTree(), "BITS");
    editIdentifier(written, "", "BDMV", [](std::span<uint8_t> fid) { fid[18] = 0x03; });
    // 0x05 sets hidden and deleted together, and deleted decides. Of the two files in the tree
    // only a.m2ts is left to count.
    editIdentifier(written, "", "hello.txt", [](std::span<uint8_t> fid) { fid[18] = 0x05; });
    ASSERT_TRUE(openBytes(written.bytes));
    EXPECT_TRUE(volume->directoryForPath("/BDMV/STREAM"));
    EXPECT_FALSE(volume->nodeForPath("", "hello.txt"));
    EXPECT_EQ(volume->countOfVolumeFiles(), 1u);
}

namespace {
// Reads an image through an image driver, records every request and fails those that touch one
// sector.
class SectorFailingDriver : public UDFDriver {
public:
    SectorFailingDriver(TMBRef<UDFDriver> image, uint32_t failingSector) : image_(std::move(image)), failing_(failingSector) {}
    bool readFromSector(uint32_t sector, std::span<uint8_t> buffer, TMBErrorRef* error) override {
        const uint32_t count = sectorCountOf(buffer);
        // The request is recorded before the failure check, so attempts that fail can be seen in
        // the list as well.
        requests.push_back({sector, count});
        // The first comparison keeps the unsigned subtraction from wrapping, and the subtraction
        // avoids a sum that could overflow. With failing sector 12, a request for 4 sectors from
        // 10 fails because 2 < 4, while one for 2 sectors from 10 passes.
        if (failing_ >= sector && failing_ - sector < count)
            return TMBShared::returnError(error, TMBFormat("unreadable sectors %ld to %ld", sector, sector + count - 1));
        return image_->readFromSector(sector, buffer, error);
    }
    // First sector and sector count of each request, in the order they arrived.
    std::vector<std::pair<uint32_t, uint32_t>> requests;

private:
    TMBRef<UDFDriver> image_;
    uint32_t failing_;
};
}  // namespace

// Entries of neighbouring children are read in one request. When that fails, the reader must
// narrow the failure down, so that the error names the one bad sector and not the whole run.
TEST_F(TMBSourceUDFVolumeTest, UnreadableChildEntryIsNamedAloneAfterItsRunFails) {
    Directory tree;
    Directory folder{"FOLDER", {}, {}};
    for (int i = 0; i < 6; ++i) folder.files.push_back({"f" + std::to_string(i), pattern(10, i), {}});
    tree.directories.push_back(folder);
    UDFTestImages::Image written = UDFTestImages::makeImage(tree, "RUNS");
    const uint32_t failing = written.node("f3").sectorStart - 1;
    image = UDFTestImages::temporaryFile(written.bytes, "entry-runs");
    TMBRef<UDFDriver> imageDriver;
    ASSERT_TRUE(UDFImageDriver::getDriverForImageFile(image.path(), false, &imageDriver, nullptr));

    TMBRef<SectorFailingDriver> driver = TMBMake<SectorFailingDriver>(imageDriver, failing);
    TMBErrorRef error;
    EXPECT_FALSE(TMBSourceUDFVolume::sourceVolumeWithDriver(driver, root.get(), &error));
    ASSERT_TRUE(error);
    // The driver puts the full range of a request into its error, so equal first and last sectors
    // prove that the reported failure came from a request for a single sector.
    EXPECT_EQ(error->localizedDescription(), TMBFormat("unreadable sectors %ld to %ld", failing, failing));
    // Looks for a request of several sectors that included the bad one. Without this check, a
    // reader that fetched entries one at a time would pass too.
    const bool triedInARun = std::any_of(driver->requests.begin(), driver->requests.end(), [&](const auto& request) {
        return request.second > 1 && failing >= request.first && failing - request.first < request.second;
    });
    EXPECT_TRUE(triedInARun) << "the entries of adjacent children are read together";

    // No request of this test reaches sector UINT32_MAX, so this driver passes everything on. It
    // shows that the same image opens when its sectors can be read.
    TMBRef<SectorFailingDriver> intact = TMBMake<SectorFailingDriver>(imageDriver, UINT32_MAX);
    TMBRef<TMBSourceUDFVolume> opened = TMBSourceUDFVolume::sourceVolumeWithDriver(intact, root.get(), &error);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->countOfVolumeFiles(), 6u);
    EXPECT_EQ(*TMBSourceVolume::allDataFromSourceFile(opened->nodeForPath("/FOLDER", "f3").get()), pattern(10, 3));
}
