/*
 * Writes discs, given as folders or as images, to new UDF images and has independent readers
 * compare them with their source. An extraction opens the source as a model, lays out a volume
 * from it and has a writer take the bytes from a data producer of that volume. Some tests run all
 * of this at once, others take the steps one by one to change something in between; these release
 * the producer before they cancel the transaction of its model. A reader that is not installed is
 * left out of the comparison.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "TMBDataProducer.h"
#include "TMBSourceUDFFile.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFSourceFile.h"
#include "TMJDiscImageExtraction.h"
#include "TMJDiscImageWriter.h"
#include "TMJModel.h"
#include "TMJModelTestSupport.h"
#include "TMJVolumeLayout.h"

#ifdef TAMBER_HAVE_UDFREAD
#include <udfread/udfread.h>
#endif

namespace fs = std::filesystem;

namespace {
const fs::path testData = TAMBER_TEST_DATA;
// A multiple of both the 192-byte source packet and the 2048-byte sector, so chunks begin on a
// packet boundary: 196608 bytes are 1024 packets or 96 sectors.
constexpr std::size_t compareChunk = 192 * 1024;

// The files and folders of a source folder by their path on the volume ("/BDMV/index.bdmv").
struct SourceTree {
    std::map<std::string, fs::path> files;
    std::set<std::string> directories;
};

// Paths are made relative to the folder and get a leading slash, so they equal the ones built
// while walking an image. The folder itself is not among the directories, which is why a count
// that includes the root is one higher.
SourceTree treeOf(const fs::path& folder) {
    SourceTree tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string path = "/" + fs::relative(entry.path(), folder).string();
        if (entry.is_directory()) tree.directories.insert(path);
        else tree.files[path] = entry.path();
    }
    return tree;
}

// 13 is the length of the prefix. Letter case is ignored, and files in folders below STREAM count
// as well.
bool isStreamPath(const std::string& path) { return strncasecmp(path.c_str(), "/BDMV/STREAM/", 13) == 0; }

// What the image holds for a chunk of a source file: stream files have the copy permission bits of
// every source packet cleared (an unencrypted image).
void expectedImageBytes(std::vector<uint8_t>& chunk, std::size_t length, uint64_t offset, bool isStream) {
    if (!isStream) return;
    // Starts at the first packet boundary at or after offset: an offset of 200 rounds up to 384,
    // which is chunk[184]. The two top bits of the first byte are cleared, so 0xC5 becomes 0x05;
    // the rest of the packet stays.
    for (uint64_t packet = (offset + 191) / 192 * 192; packet < offset + length; packet += 192) chunk[packet - offset] &= 0x3F;
}

// pread may return less than asked for, so the loop goes on from where it stopped. At the end of
// the file or on an error the count falls short of length, and the caller has to compare the two.
std::size_t readFully(int fd, uint8_t* buffer, std::size_t length, uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        ssize_t got = ::pread(fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

#ifdef TAMBER_HAVE_UDFREAD
// Walks the image with libudfread and compares every file's bytes with its source, chunk by chunk.
void compareWithLibudfread(udfread* reader, const std::string& path, const SourceTree& source,
                           std::set<std::string>& filesSeen, std::set<std::string>& directoriesSeen) {
    // The root is passed as an empty path, so that its children become /BDMV and not //BDMV; the
    // reader itself needs the slash.
    UDFDIR* dir = udfread_opendir(reader, path.empty() ? "/" : path.c_str());
    ASSERT_TRUE(dir) << path;
    udfread_dirent entry;
    std::vector<uint8_t> image(compareChunk), expected(compareChunk);
    while (udfread_readdir(dir, &entry)) {
        std::string name = entry.d_name;
        if (name == "." || name == "..") continue;
        std::string child = path + "/" + name;
        if (entry.d_type == UDF_DT_DIR) {
            // Recorded before the descent, so empty folders are seen too. A fatal failure in the
            // nested call returns from that call only, and this walk goes on.
            directoriesSeen.insert(child);
            compareWithLibudfread(reader, child, source, filesSeen, directoriesSeen);
            continue;
        }
        filesSeen.insert(child);
        auto sourceFile = source.files.find(child);
        // An extra file is reported and passed over; a missing one cannot show up in this walk and
        // is found by comparing filesSeen afterwards.
        if (sourceFile == source.files.end()) {
            ADD_FAILURE() << "unexpected file " << child;
            continue;
        }
        UDFFILE* file = udfread_file_open(reader, child.c_str());
        ASSERT_TRUE(file) << child;
        int fd = ::open(sourceFile->second.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0) << sourceFile->second;
        const uint64_t size = fs::file_size(sourceFile->second);
        EXPECT_EQ(static_cast<uint64_t>(udfread_file_size(file)), size) << child;
        for (uint64_t offset = 0; offset < size; offset += compareChunk) {
            std::size_t length = static_cast<std::size_t>(std::min<uint64_t>(compareChunk, size - offset));
            ssize_t got = udfread_file_read(file, image.data(), length);
            ASSERT_EQ(readFully(fd, expected.data(), length, offset), length) << child;
            expectedImageBytes(expected, length, offset, isStreamPath(child));
            // The count is checked first, since after a short read the buffer can still hold bytes
            // of the chunk before. One difference per file is enough, hence the break.
            if (got != static_cast<ssize_t>(length) || std::memcmp(image.data(), expected.data(), length) != 0) {
                ADD_FAILURE() << child << " differs in the " << compareChunk << " bytes at " << offset;
                break;
            }
        }
        ::close(fd);
        udfread_file_close(file);
    }
    udfread_closedir(dir);
}
#endif

// Reads the image with every independent reader installed; false when none is.
bool verifyWithIndependentReaders(const fs::path& image, const SourceTree& source, const std::string& volumeIdentifier,
                                  bool compareDirectories) {
    bool checked = false;
    if (hasTool("udfinfo")) {
        checked = true;
        int status;
        std::string info = runCommand("udfinfo '" + image.string() + "' 2>&1", status);
        EXPECT_EQ(status, 0) << info;
        // The line breaks in the patterns end the values: without one, numfiles=40 would also be
        // found in numfiles=400.
        EXPECT_NE(info.find("udfrev=2.50\n"), std::string::npos) << info;
        EXPECT_NE(info.find("numfiles=" + std::to_string(source.files.size()) + "\n"), std::string::npos) << info;
        if (compareDirectories) {
            // One more for the root, which udfinfo counts and the source tree leaves out.
            EXPECT_NE(info.find("numdirs=" + std::to_string(source.directories.size() + 1) + "\n"), std::string::npos) << info;
        }
        EXPECT_NE(info.find("label=" + volumeIdentifier + "\n"), std::string::npos) << info;
    }
    if (hasTool("7z")) {
        checked = true;
        int status;
        // The UTF-8 locale makes 7z print non-ASCII names in the bytes the source paths have; -slt
        // lists each property on a line of its own.
        std::string list = runCommand("LC_ALL=C.UTF-8 7z l -slt '" + image.string() + "' 2>&1", status);
        EXPECT_EQ(status, 0) << list.substr(0, 2000);
        for (const auto& [path, file] : source.files) {
            // 7z prints paths without the leading slash. The three lines must follow one another,
            // so the size belongs to this very path.
            std::string entry = "Path = " + path.substr(1) + "\nFolder = -\nSize = " + std::to_string(fs::file_size(file)) + "\n";
            EXPECT_NE(list.find(entry), std::string::npos) << "7z does not list " << path;
        }
    }
#ifdef TAMBER_HAVE_UDFREAD
    checked = true;
    udfread* reader = udfread_init();
    EXPECT_TRUE(reader);
    if (!reader) return checked;
    EXPECT_EQ(udfread_open(reader, image.c_str()), 0);
    EXPECT_STREQ(udfread_get_volume_id(reader), volumeIdentifier.c_str());
    std::set<std::string> filesSeen, directoriesSeen;
    compareWithLibudfread(reader, "", source, filesSeen, directoriesSeen);
    udfread_close(reader);
    std::set<std::string> expectedFiles;
    for (const auto& entry : source.files) expectedFiles.insert(entry.first);
    EXPECT_EQ(filesSeen, expectedFiles);
    if (compareDirectories) { EXPECT_EQ(directoriesSeen, source.directories); }
#endif
    return checked;
}

// A BDMV folder with deep folders, non-ASCII names, empty files, a stream of source packets (sync byte
// 0x47 at byte 4) whose copy permission bits are set, a sparse file above 1 GiB and several hundred
// small files.
void makeGeneratedSource(const fs::path& root) {
    writeFile(root / "BDMV/index.bdmv", patternBytes(120, 1));
    writeFile(root / "BDMV/MovieObject.bdmv", patternBytes(3000, 2));
    // 576000 bytes, or 3000 packets. With both top bits set in the first byte of each, an image
    // that copied the stream unchanged would fail the comparison.
    std::vector<uint8_t> stream = patternBytes(192 * 3000, 3);
    for (std::size_t packet = 0; packet < stream.size(); packet += 192) {
        stream[packet] |= 0xC0;
        stream[packet + 4] = 0x47;
    }
    writeFile(root / "BDMV/STREAM/00000.m2ts", stream);
    writeFile(root / "BDMV/STREAM/00001.m2ts", {});
    writeFile(root / "BDMV/BACKUP/index.bdmv", patternBytes(120, 1));
    // A folder without a file: its loss would show in the directory comparison alone.
    fs::create_directories(root / "CERTIFICATE/BACKUP");
    fs::path deep = root;
    for (int level = 0; level < 12; ++level) deep /= "level" + std::to_string(level);
    writeFile(deep / "leaf.bin", patternBytes(70000, 4));
    // Letters that are hex digits themselves are escaped as well, because a \x escape takes in
    // each hex digit that follows it.
    writeFile(root / "\xC3\x9Cn\xC3\xAF\x63\xC3\xB8\x64\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC/\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB.txt",
              patternBytes(5000, 5));
    writeFile(root / "\xCE\xA9mega.dat", patternBytes(2049, 6));
    writeFile(root / "empty", {});
    writeFile(root / "level0/empty too", {});
    // Lengths run from 0 to below 9000 and are not tied to sectors: file 69 gets 69 * 131 = 9039,
    // less 9000, so 39 bytes. The seeds differ from file to file, so swapped contents would be
    // noticed.
    for (int i = 0; i < 400; ++i)
        writeFile(root / "MANY" / ("file" + std::to_string(i) + ".dat"), patternBytes(static_cast<std::size_t>(i * 131 % 9000), 100 + i));
    // Sparse: written bytes at the start, in the middle and at the end of 1 GiB + 4097 bytes.
    const uint64_t bigLength = (uint64_t{1} << 30) + 4097;
    fs::create_directories(root / "BIG");
    int fd = ::open((root / "BIG/sparse.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The third block starts at 1073742921, past 1 GiB, and a single UDF extent cannot reach that
    // far, so the file needs more than one. The seed is the offset, which makes the three blocks
    // differ and a misplaced one noticeable.
    for (uint64_t offset : {uint64_t{0}, uint64_t{512} << 20, bigLength - 3000}) {
        std::vector<uint8_t> bytes = patternBytes(3000, static_cast<uint32_t>(offset));
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)), 3000);
    }
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(bigLength)), 0);
    ::close(fd);
}
}  // namespace

TEST(TMJModel, VolumePathForDiscPath) {
    ScratchFolder folder("paths");
    fs::create_directories(folder / "disc/BDMV/STREAM");
    fs::create_directories(folder / "lower/bdmv");
    fs::create_directories(folder / "other/sub");
    writeFile(folder / "image.iso", {1, 2, 3});
    // A BDMV folder, in upper or lower case, gives its parent, and a folder that holds one gives
    // itself without a trailing slash. A deeper folder, an unrelated one and a missing one give an
    // empty string. A file gives its own path without a look at its contents: the three bytes of
    // image.iso are no disc image.
    struct Case {
        std::string given;
        std::string expected;
    } cases[] = {
        {"disc", "disc"},       {"disc/", "disc"},   {"disc/BDMV", "disc"}, {"lower/bdmv", "lower"}, {"lower", "lower"},
        {"disc/BDMV/STREAM", ""}, {"other", ""},      {"missing", ""},       {"image.iso", "image.iso"},
    };
    for (const Case& c : cases) {
        std::string expected = c.expected.empty() ? "" : (folder.path() / c.expected).string();
        EXPECT_EQ(TMJModel::volumePathForDiscPath((folder.path() / c.given).string()), expected) << c.given;
    }
    EXPECT_EQ(TMJModel::volumePathForDiscPath(""), "");
}

TEST(TMJDiscImageExtraction, VolumeCopiesTheSourceWithStreamsMarkedAndEveryFilePromised) {
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath((testData / "disc-multi/BDMV").string(), nullptr, &error);
    ASSERT_TRUE(model) << error->localizedDescription();
    EXPECT_EQ(model->sourceName(), "disc-multi");
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExtraction::extractionVolumeWithModel(*model, "MULTI");
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->volumeIdentifier(), "MULTI");
    EXPECT_TRUE(volume->isVolumeUDF2());
    EXPECT_EQ(volume->sectorAlignment(), 32u);
    ASSERT_EQ(volume->rootGroup()->countOfGroupChildren(), 1u);
    EXPECT_EQ(volume->rootGroup()->objectInGroupChildrenAtIndex(0).get(), volume->rootDirectory().get());

    SourceTree source = treeOf(testData / "disc-multi");
    std::size_t streams = 0;
    for (const auto& [path, file] : source.files) {
        // Splits /BDMV/index.bdmv into /BDMV and index.bdmv. For a file at the root the directory
        // part is empty.
        std::size_t slash = path.rfind('/');
        auto node = TMBCast<TMBVirtualUDFSourceFile>(volume->childForDirectoryPath(path.substr(0, slash), path.substr(slash + 1)));
        ASSERT_TRUE(node) << path;
        EXPECT_EQ(node->isTransportStream(), isStreamPath(path)) << path;
        EXPECT_TRUE(node->promiser()) << path;
        EXPECT_EQ(node->byteLength(), fs::file_size(file)) << path;
        streams += node->isTransportStream();
    }
    EXPECT_EQ(streams, 4u);
    TMJVolumeLayout layout(*volume);
    EXPECT_TRUE(layout.problems().empty());
    for (const TMJVolumeLayout::Entry& entry : layout.entries())
        if (entry.kind == "Stream File") { EXPECT_EQ(entry.start % 32, 0u) << entry.name; }
    model->cancelTransaction();
}

TEST(TMJDiscImageExtraction, IndependentReadersGetBackEveryFixtureDisc) {
    ScratchFolder folder("fixtures");
    bool checked = false;
    for (const char* disc : {"disc-simple", "disc-multi", "edge-blankpl"}) {
        SCOPED_TRACE(disc);
        fs::path image = folder / (std::string(disc) + ".iso");
        TMBErrorRef error = runExtraction((testData / disc).string(), image.string());
        ASSERT_FALSE(error) << error->localizedDescription();
        checked = verifyWithIndependentReaders(image, treeOf(testData / disc), disc, true);
    }
    // An image source: its files come back; its empty folders (absent from the folder copy) are kept.
    fs::path image = folder / "FROM_IMAGE.iso";
    TMBErrorRef error = runExtraction((testData / "disc-simple.iso").string(), image.string());
    ASSERT_FALSE(error) << error->localizedDescription();
    verifyWithIndependentReaders(image, treeOf(testData / "disc-simple"), "FROM_IMAGE", false);
    // Skipped at the end, so that a failing extraction is still reported where no reader is
    // installed.
    if (!checked) GTEST_SKIP() << "no independent UDF reader installed";
}

TEST(TMJDiscImageExtraction, IndependentReadersGetBackAGeneratedFolderWithALargeSparseFile) {
    ScratchFolder folder("generated");
    makeGeneratedSource(folder / "GENERATED");
    // The volume identifier is expected to be the file name without its extension; the space in it
    // also has to survive the shell commands of the readers.
    fs::path image = folder / "Generated Disc.iso";
    TMBErrorRef error = runExtraction((folder / "GENERATED").string(), image.string());
    ASSERT_FALSE(error) << error->localizedDescription();
    SourceTree source = treeOf(folder / "GENERATED");
    // The 400 numbered files and the others make 411. Fewer would mean that the generator stopped
    // at an assertion, which returns from it and not from this test.
    ASSERT_GT(source.files.size(), 400u);
    if (!verifyWithIndependentReaders(image, source, "Generated Disc", true)) GTEST_SKIP() << "no independent UDF reader installed";
}

TEST(TMJDiscImageExtraction, CancellationAndFailuresLeaveTheOldImageAlone) {
    ScratchFolder folder("cancel");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    writeFile(folder / "out.iso", old);
    fs::copy(testData / "disc-simple", folder / "source", fs::copy_options::recursive);
    // A sparse 2 GiB file keeps the writing busy long enough to be cancelled in the middle.
    fs::create_directories(folder / "source/LARGE");
    writeFile(folder / "source/LARGE/large.bin", {1});
    fs::resize_file(folder / "source/LARGE/large.bin", uint64_t{2} << 30);

    TMBErrorRef error = runExtraction((folder / "source").string(), (folder / "out.iso").string(), true);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->isCancel()) << error->localizedDescription();
    EXPECT_EQ(readFile(folder / "out.iso"), old);

    error = runExtraction((folder / "missing").string(), (folder / "out.iso").string());
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("missing\" does not exist."), std::string::npos) << error->localizedDescription();

    // A stream file that shrinks after the volume was laid out: the read fails and names the file.
    fs::remove_all(folder / "source/LARGE");
    // A fresh model, as the folder has changed; the steps of an extraction are taken singly so
    // that the file can be cut between layout and writing.
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath((folder / "source").string(), nullptr, &error);
    ASSERT_TRUE(model);
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExtraction::extractionVolumeWithModel(*model, "out");
    ASSERT_TRUE(volume);
    // The layout still counts on the former length, so the producer runs out of file while it
    // reads the stream.
    fs::resize_file(folder / "source/BDMV/STREAM/00000.m2ts", 1000);
    TMBRef<TMBDataProducer> producer = volume->dataProducerWithEncryption(false);
    ASSERT_TRUE(producer);
    TMJVolumeLayout layout(*volume);
    // describeOffset turns the byte offset of the failure into a place on the volume, which is how
    // the message gets path and sector. It refers to layout, which has to live until the writer
    // returns.
    EXPECT_FALSE(TMJDiscImageWriter::writeImageWithDataProducer(
        *producer, (folder / "out.iso").string(), nullptr, {.describeOffset = [&](uint64_t offset) { return layout.placeOfByteOffset(offset); }},
        &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("/BDMV/STREAM/00000.m2ts (sector"), std::string::npos)
        << error->localizedDescription();
    producer->releaseDataProducer();
    model->cancelTransaction();

    EXPECT_EQ(readFile(folder / "out.iso"), old);
    // Covers the three attempts above: a temporary file left by one of them would be listed here.
    std::vector<std::string> entries = folder.entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"out.iso", "source"}));
}

namespace {
std::string describe(const TMBErrorRef& error) { return error ? error->localizedDescription() : "no error"; }

// The first sector of a file of an image (relative to its file sector base), read back as a source.
uint32_t sectorOffsetInImage(const fs::path& image, const std::string& directory, const std::string& name) {
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath(image.string(), nullptr, &error);
    EXPECT_TRUE(model) << (error ? error->localizedDescription() : "");
    if (!model) return 0;
    auto file = TMBCast<TMBSourceUDFFile>(model->sourceVolume()->nodeForPath(directory, name));
    EXPECT_TRUE(file) << name;
    // A file that is not found has already failed the test above, so two zeros that compare equal
    // cannot hide it.
    uint32_t offset = file ? file->sectorOffset() : 0;
    model->cancelTransaction();
    return offset;
}
}  // namespace

TEST(TMJDiscImageExtraction, StreamFilesOnUnalignedSectorsOfAnImageKeepTheirSectors) {
    ScratchFolder folder("unaligned");
    // An image as other writers make them: a stream file lies on whatever sector follows the file
    // before it (here after a file of three sectors at the root).
    fs::copy(testData / "disc-multi", folder / "disc", fs::copy_options::recursive);
    writeFile(folder / "disc/A.bin", std::vector<uint8_t>(2048 * 3, 0x55));
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath((folder / "disc").string(), nullptr, &error);
    ASSERT_TRUE(model) << describe(error);
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExtraction::extractionVolumeWithModel(*model, "THIRD_PARTY");
    ASSERT_TRUE(volume);
    // Without the mark the files are laid out like any other, with no rounding up to 32 sectors.
    // The sectors are assigned again by the rearrangement that follows, so the marks have to be
    // gone before it.
    for (const auto& child : volume->directoryForPath("/BDMV/STREAM")->directoryChildren()) child->asFile()->setIsTransportStream(false);
    volume->rearrangeVolumeNodes();
    auto stream = TMBCast<TMBVirtualUDFFile>(volume->childForDirectoryPath("/BDMV/STREAM", "00001.m2ts"));
    ASSERT_TRUE(stream);
    // The rest depends on this: with an aligned stream there would be no odd sector to keep and no
    // notice to expect.
    ASSERT_NE(stream->objectInFileSegmentsAtIndex(0)->sectorStart() % 32, 0u) << "the stream must lie on an unaligned sector";
    TMBRef<TMBDataProducer> producer = volume->dataProducerWithEncryption(false);
    ASSERT_TRUE(producer);
    const fs::path source = folder / "third-party.iso";
    ASSERT_TRUE(TMJDiscImageWriter::writeImageWithDataProducer(*producer, source.string(), nullptr, {}, &error))
        << describe(error);
    producer->releaseDataProducer();
    model->cancelTransaction();

    // The copy of the image keeps every stream where it was and says so in a notice.
    model = TMJModel::modelWithDiscPath(source.string(), nullptr, &error);
    ASSERT_TRUE(model) << describe(error);
    TMBRef<TMBVirtualUDFVolume> copy = TMJDiscImageExtraction::extractionVolumeWithModel(*model, "COPY");
    ASSERT_TRUE(copy);
    auto copied = TMBCast<TMBVirtualUDFFile>(copy->childForDirectoryPath("/BDMV/STREAM", "00001.m2ts"));
    ASSERT_TRUE(copied && copied->isTransportStream());
    const uint32_t copiedSector = copied->objectInFileSegmentsAtIndex(0)->sectorStart();
    bool noticed = false;
    const TMJVolumeLayout layout(*copy);
    for (const TMJVolumeLayout::Problem& problem : layout.problems()) {
        EXPECT_LT(problem.type, uint32_t{TMBVirtualUDFVolume::errorError}) << problem.text;
        if (problem.nodeName == "00001.m2ts" && problem.sectorStart == copiedSector) {
            EXPECT_EQ(problem.type, uint32_t{TMBVirtualUDFVolume::errorNotice});
            EXPECT_NE(problem.text.find(std::to_string(copiedSector)), std::string::npos) << problem.text;
            noticed = true;
        }
    }
    EXPECT_TRUE(noticed);
    model->cancelTransaction();

    const fs::path extracted = folder / "copy.iso";
    error = runExtraction(source.string(), extracted.string());
    ASSERT_FALSE(error) << describe(error);
    // Both offsets are relative to the base of their own image, so they can be compared even if
    // the bases differ.
    for (const char* name : {"00000.m2ts", "00001.m2ts", "00002.m2ts", "00003.m2ts"})
        EXPECT_EQ(sectorOffsetInImage(extracted, "/BDMV/STREAM", name), sectorOffsetInImage(source, "/BDMV/STREAM", name)) << name;
    // The answer is ignored, since the sector checks stand without a reader. Directories are not
    // compared, as the other test with an image source does it.
    verifyWithIndependentReaders(extracted, treeOf(folder / "disc"), "copy", false);
}
