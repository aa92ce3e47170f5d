/*
 * Checks that virtual volumes built from an existing source, a plain folder or a UDF image, turn
 * into images that hold the source's bytes. A source volume is opened first, a virtual volume is
 * derived from it, source files get their promisers, the nodes are arranged, and only then is the
 * image produced and read back. Folder sources leave sector placement free, while UDF sources lock
 * it, so the second test also compares extents across two generations of copies. The helpers carry
 * most of the assertions, and a fatal one there ends only the helper, not the test that called it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "TMBDataProducer.h"
#include "TMBFailure.h"
#include "TMBSourceDirectory.h"
#include "TMBSourceFolderVolume.h"
#include "TMBSourceUDFVolume.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFSourceFile.h"
#include "TMBVirtualUDFSourcePromiser.h"
#include "TMBVirtualUDFTestRoot.h"
#include "TestFiles.h"
#include "UDFImageDriver.h"

#ifdef TAMBER_HAVE_UDFREAD
#include <udfread/udfread.h>
#endif

namespace fs = std::filesystem;

namespace {

const fs::path fixture = fs::path(TAMBER_TEST_DATA) / "disc-simple";

// Stream bytes as an unencrypted image carries them: copy permission bits of every packet clear.
std::vector<uint8_t> withClearCopyPermission(std::vector<uint8_t> data) {
    // Stream data comes in packets of 192 bytes, and the two permission bits are the top bits of a
    // packet's first byte; 0xC5 & 0x3F gives 0x05, for example. The other 191 bytes stay as they
    // are.
    for (std::size_t i = 0; i < data.size(); i += 192) data[i] &= 0x3F;
    return data;
}

// Gives every source file its promiser, marks the stream files and puts the tree in the layout.
void prepareForOutput(TMBVirtualUDFVolume* volume, TMBSourceVolume* source, TMBVirtualUDFDirectory* directory) {
    // Walks the tree depth first. Files must have a promiser before anything asks for their bytes,
    // because byteDataProducer() throws without one.
    for (std::size_t i = 0; i < directory->countOfDirectoryChildren(); ++i) {
        auto child = directory->objectInDirectoryChildrenAtIndex(i);
        if (auto sub = child->asDirectory()) {
            prepareForOutput(volume, source, sub);
            continue;
        }
        TMBRef<TMBVirtualUDFSourceFile> file(child->asSourceFile());
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->asPromiseFile() && file->asFile() && !file->asVolumeFile() && !file->asDirectory());
        // The virtual file remembers the directory and name it came from, so the matching source
        // node is looked up by these and not by its position in the virtual tree.
        auto node = source->nodeForPath(file->sourceDirectoryPath(), file->sourceFileName());
        ASSERT_TRUE(node && node->asFile()) << file->sourceFileName();
        file->setPromiser(TMBMake<TMBVirtualUDFSourcePromiser>(TMBRef<TMBSourceFile>(node->asFile())));
        // The path is compared without regard to case, since a source may spell its folders
        // differently. Only files directly in that folder are marked, not those in folders below
        // it.
        if (strcasecmp(directory->directoryPath().c_str(), "/BDMV/STREAM") == 0) file->setIsTransportStream(true);
    }
    // True only in the outermost call, after the recursion is done, so the root directory enters
    // the root group once. Inserting it from a nested call as well would put it in a second time.
    if (directory == volume->rootDirectory().get())
        volume->rootGroup()->insertObjectInGroupChildrenAtIndex(volume->rootDirectory(), 0);
}

// Returns an empty vector when a read fails, which callers must check before they use the image.
std::vector<uint8_t> imageOf(TMBVirtualUDFVolume* volume) {
    auto producer = volume->dataProducerWithEncryption(false);
    std::vector<uint8_t> image(producer->dataByteLength());
    // The image is read in steps of 61440 bytes, which is 30 sectors of 2048 bytes and also 320
    // packets of 192 bytes, so no step starts inside a sector. The last step is cut to what is
    // left.
    for (uint64_t offset = 0; offset < image.size(); offset += 61440) {
        uint64_t length = std::min<uint64_t>(61440, image.size() - offset);
        if (!producer->produceDataInBuffer(image.data() + offset, length, offset)) return {};
    }
    producer->releaseDataProducer();
    return image;
}

// Reads every file of the fixture back from an image with libudfread and compares it.
void expectImageHoldsFixture(const std::vector<uint8_t>& image) {
#ifdef TAMBER_HAVE_UDFREAD
    // The process ID in the name keeps test processes that run at the same time from overwriting
    // each other's image.
    auto path = fs::temp_directory_path() / ("tamber-source-" + std::to_string(::getpid()) + ".iso");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    udfread* reader = udfread_init();
    ASSERT_EQ(udfread_open(reader, path.c_str()), 0);
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fixture)) {
        if (!entry.is_regular_file()) continue;
        ++count;
        // The path relative to the fixture, with a slash in front, is the absolute path inside the
        // image.
        std::string name = "/" + fs::relative(entry.path(), fixture).string();
        UDFFILE* file = udfread_file_open(reader, name.c_str());
        ASSERT_TRUE(file) << name;
        std::vector<uint8_t> data(static_cast<std::size_t>(udfread_file_size(file)));
        EXPECT_EQ(udfread_file_read(file, data.data(), data.size()), static_cast<ssize_t>(data.size()));
        udfread_file_close(file);
        std::vector<uint8_t> expected = readFile(entry.path());
        // The fixture's streams may have permission bits set that an unencrypted image carries
        // clear, so the expected bytes get the same treatment before the comparison.
        if (entry.path().extension() == ".m2ts") expected = withClearCopyPermission(expected);
        EXPECT_TRUE(data == expected) << name;
    }
    // Without this a missing or nearly empty fixture would let the loop pass with nothing
    // compared.
    EXPECT_GT(count, 5u);
    udfread_close(reader);
    fs::remove(path);
#else
    // Skipping returns from this helper only: the calling test runs on with its other checks,
    // though it is reported as skipped.
    GTEST_SKIP() << "libudfread not installed";
#endif
}

using Placements = std::map<std::string, std::vector<std::pair<uint32_t, uint64_t>>>;

// Every file of a UDF image by path with the absolute sectors and byte lengths of its extents;
// with fromFirstFile, sectors are counted from the image's first file.
Placements placementsOf(const fs::path& image, bool fromFirstFile) {
    Placements files;
    auto root = TMBTransactionRootObject::createRoot<TMBVirtualUDFTestRoot>();
    TMBRef<UDFDriver> driver;
    TMBErrorRef error;
    TMBRef<TMBSourceUDFVolume> volume;
    if (UDFImageDriver::getDriverForImageFile(image.string(), false, &driver, &error))
        volume = TMBSourceUDFVolume::sourceVolumeWithDriver(driver, root.get(), &error);
    EXPECT_TRUE(volume) << image << ": " << (error ? error->localizedDescription() : "");
    const std::size_t count = volume ? volume->countOfVolumeFiles() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMBSourceUDFFile> file = TMBCast<TMBSourceUDFFile>(volume->objectInVolumeFilesAtIndex(i));
        // Looking up the key creates the entry, so a file without extents is still listed, with an
        // empty vector, and counts in the comparisons.
        auto& extents = files[file->parentDirectory()->directoryPath() + "/" + file->nodeName()];
        for (std::size_t e = 0; e < file->countOfFileExtents(); ++e)
            extents.emplace_back(volume->fileSectorBase() + file->objectInFileExtentsAtIndex(e)->sectorOffset(),
                                 file->objectInFileExtentsAtIndex(e)->byteLength());
    }
    // Finds the lowest sector of all extents, then takes it off each one: files at sectors 800 and
    // 832 become 0 and 32. This takes two passes, because the lowest is known only after all have
    // been seen.
    if (fromFirstFile && !files.empty()) {
        uint32_t first = UINT32_MAX;
        for (const auto& [path, extents] : files)
            for (const auto& extent : extents) first = std::min(first, extent.first);
        for (auto& [path, extents] : files)
            for (auto& extent : extents) extent.first -= first;
    }
    if (volume) volume->releaseResources();
    // The root served only to hold the volume while it was read, so its transaction is cancelled
    // instead of committed.
    root->cancelTransaction();
    return files;
}

// Makes an image of a UDF image with the source's sector offsets locked, checks the arrangement
// and the fixture's bytes in it, and writes it to the copy path.
void copyKeepingPlacement(const fs::path& sourceImage, const fs::path& copy) {
    auto root = TMBTransactionRootObject::createRoot<TMBVirtualUDFTestRoot>();
    TMBRef<UDFDriver> driver;
    TMBErrorRef error;
    ASSERT_TRUE(UDFImageDriver::getDriverForImageFile(sourceImage.string(), false, &driver, &error));
    auto source = TMBSourceUDFVolume::sourceVolumeWithDriver(driver, root.get(), &error);
    ASSERT_TRUE(source) << (error ? error->localizedDescription() : "");
    auto volume = TMBVirtualUDFVolume::virtualVolumeWithSourceVolume(source.get(), true, 32, {}, root.get());
    ASSERT_TRUE(volume);
    root->setVolume(volume);
    // The lock follows from the UDF source; the folder test expects the opposite with the same
    // arguments.
    EXPECT_TRUE(volume->areSectorOffsetsLocked());
    volume->setVolumeIdentifier("disc-simple");
    volume->setLayerCount(1);
    prepareForOutput(volume.get(), source.get(), volume->rootDirectory().get());
    volume->rearrangeVolumeNodes();
    EXPECT_EQ(volume->countOfArrangementErrors(), 0u);
    // Counts the file segments that carry a fixed offset, so that the checks in the loop can't
    // pass by never running.
    std::size_t fixed = 0;
    for (std::size_t i = 0; i < volume->countOfVolumeNodes(); ++i) {
        auto node = volume->objectInVolumeNodesAtIndex(i);
        if (!node->asFileSegment() || !node->hasSectorOffset()) continue;
        ++fixed;
        // A segment's offset is relative. With a base of 700, a volume-wide offset of 20 and a
        // segment offset of 5, the segment must start at sector 725.
        EXPECT_EQ(node->sectorStart(), volume->fileSectorBase() + volume->fileSectorOffset() + node->sectorOffset());
        EXPECT_EQ(node->nodePlacement(), 4u);
    }
    EXPECT_GT(fixed, 5u);
    std::vector<uint8_t> image = imageOf(volume.get());
    ASSERT_FALSE(image.empty());
    expectImageHoldsFixture(image);
    std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    source->releaseResources();
    root->endTransactionWithUndoAction("");
}

}  // namespace

// Derives two volumes from one folder source. The first has a folder excluded and shows the state
// before promisers are set; the second is complete, since the comparison with the fixture expects
// all of its files.
TEST(TMBVirtualUDFSource, FolderSourceBecomesAReadableImage) {
    auto root = TMBTransactionRootObject::createRoot<TMBVirtualUDFTestRoot>();
    TMBErrorRef error;
    auto source = TMBSourceFolderVolume::sourceVolumeWithBaseDirectoryPath(fixture.string(), root.get(), &error);
    ASSERT_TRUE(source) << (error ? error->localizedDescription() : "");
    // The excluded path is given in lower case and still removes /BDMV/BACKUP, so exclusion
    // ignores case.
    auto volume = TMBVirtualUDFVolume::virtualVolumeWithSourceVolume(source.get(), true, 32, {"/bdmv/backup"}, root.get());
    ASSERT_TRUE(volume);
    root->setVolume(volume);
    EXPECT_FALSE(volume->areSectorOffsetsLocked());
    EXPECT_FALSE(volume->directoryForPath("/BDMV/BACKUP")) << "excluded with its subtree";
    auto index = TMBCast<TMBVirtualUDFSourceFile>(volume->childForDirectoryPath("/BDMV", "index.bdmv"));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->sourceDirectoryPath(), "/BDMV");
    EXPECT_THROW(index->byteDataProducer(), TMBInternalInconsistency) << "no promiser yet";

    auto full = TMBVirtualUDFVolume::virtualVolumeWithSourceVolume(source.get(), true, 32, {}, root.get());
    // The complete volume takes the first one's place in the root, so it is the one committed at
    // the end.
    root->setVolume(full);
    full->setVolumeIdentifier("disc-simple");
    full->setLayerCount(1);
    prepareForOutput(full.get(), source.get(), full->rootDirectory().get());
    full->rearrangeVolumeNodes();
    EXPECT_EQ(full->countOfArrangementErrors(), 0u);
    std::vector<uint8_t> image = imageOf(full.get());
    ASSERT_FALSE(image.empty());
    expectImageHoldsFixture(image);
    root->endTransactionWithUndoAction("");
    // The immutable twin is asked for after the transaction has ended, and must give the same
    // bytes as the volume gave before the commit.
    EXPECT_TRUE(imageOf(full->immutableTwin().get()) == image) << "the committed volume gives the same image";
}

// Copies an image and then copies the copy. The first step compares placement relative to the
// first file, the second compares absolute sectors, because there both images come from the same
// writer.
TEST(TMBVirtualUDFSource, UDFSourceKeepsItsFilePlacement) {
    const fs::path thirdParty = fs::path(TAMBER_TEST_DATA) / "disc-simple.iso";
    const std::string stem = (fs::temp_directory_path() / ("tamber-placement-" + std::to_string(::getpid()))).string();
    const fs::path copy = stem + "-1.iso", copyOfCopy = stem + "-2.iso";
    copyKeepingPlacement(thirdParty, copy);
    copyKeepingPlacement(copy, copyOfCopy);

    // Files keep their places relative to each other; the first file comes right behind the copy's
    // own directories, which here take less room than the other writer's did.
    const Placements source = placementsOf(thirdParty, true);
    EXPECT_GT(source.size(), 5u);
    // The extents' byte lengths are compared along with their sectors, so a file split differently
    // would fail here too.
    EXPECT_EQ(placementsOf(copy, true), source);
    // An image this writer made comes back with every file at the very same sectors.
    const Placements written = placementsOf(copy, false);
    EXPECT_EQ(placementsOf(copyOfCopy, false), written);
    EXPECT_EQ(written.size(), source.size());
    fs::remove(copy);
    fs::remove(copyOfCopy);
}
