/*
 * Scans real folders on disk into source volumes and checks the resulting tree, lookups, renaming,
 * data reading and comparison. The fixture gives each test its own temporary folder and a
 * transaction root, and tests fill the folder before they call scan. A scan records names and
 * lengths at that moment, while file contents are read later through data producers. Several tests
 * use this gap by changing the folder after a scan, either to provoke read failures or to compare
 * an old volume with a new one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "TMBFailure.h"
#include "TMBSourceFolderFile.h"
#include "TMBSourceFolderVolume.h"
#include "TMBTransactionRootObject.h"
#include "TMBVirtualSourceFolderFileDataProducer.h"

namespace fs = std::filesystem;

namespace {
class TMBSourceTestRoot : public TMBTransactionRootObject {
    TMB_TRANSACTION_CLASS(TMBSourceTestRoot, TMBTransactionRootObject)
};
TMB_TRANSACTION_CLASS_DEFINE(TMBSourceTestRoot)

void writeFile(const fs::path& path, const std::string& contents) {
    // Parent folders are created first because opening an output stream does not create them.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

class TMBSourceVolumeTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        base = fs::temp_directory_path() / ("tamber-source-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes what an interrupted run under the same name may have left, since stray files
        // would change the scanned tree.
        fs::remove_all(base);
        fs::create_directories(base);
        root = TMBTransactionRootObject::createRoot<TMBSourceTestRoot>();
    }
    void TearDown() override {
        if (root->hasAnyTransactionBegun()) root->cancelTransaction();
        fs::remove_all(base);
    }
    // Builds a new volume from the folder as it is now, so a test can scan again after a change
    // and hold both results.
    TMBRef<TMBSourceFolderVolume> scan(TMBErrorRef* error = nullptr) {
        return TMBSourceFolderVolume::sourceVolumeWithBaseDirectoryPath(base.string(), root.get(), error);
    }
    // A small disc layout: BDMV/index.bdmv, BDMV/STREAM/00000.MTS, a hidden file and an empty file.
    void makeDisc() {
        // 2049 bytes are one more than a sector, so the length in sectors has to round up to 2.
        writeFile(base / "BDMV/index.bdmv", std::string(2049, 'i'));
        writeFile(base / "BDMV/STREAM/00000.MTS", "stream bytes");
        writeFile(base / "BDMV/.hidden", "x");
        writeFile(base / "BDMV/empty.txt", "");
    }
    fs::path base;
    TMBRef<TMBSourceTestRoot> root;
};
}  // namespace

TEST_F(TMBSourceVolumeTest, ScanBuildsTreeWithPathsSectorsAndCaseInsensitiveLookups) {
    makeDisc();
    // The file is ignored because its name starts with a dot, but its folder must still appear,
    // with no nodes in it.
    writeFile(base / "ONLYHIDDEN/.a", "a");
    TMBErrorRef error;
    TMBRef<TMBSourceFolderVolume> volume = scan(&error);
    ASSERT_TRUE(volume) << error->localizedDescription();
    EXPECT_EQ(volume->volumeIdentifier(), base.filename().string());
    EXPECT_EQ(volume->directoryForPath("")->directoryPath(), "");
    TMBRef<TMBSourceDirectory> stream = volume->directoryForPath("/bdmv/stream");
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->directoryPath(), "/BDMV/STREAM");
    EXPECT_EQ(stream->parentDirectory()->directoryPath(), "/BDMV");
    EXPECT_EQ(volume->directoryForPath("/ONLYHIDDEN")->countOfDirectoryNodes(), 0u);
    EXPECT_FALSE(volume->nodeForPath("/BDMV", ".hidden"));
    EXPECT_FALSE(volume->nodeForPath("/NOPE", "index.bdmv"));

    TMBRef<TMBSourceNode> index = volume->nodeForPath("/Bdmv", "INDEX.BDMV");
    ASSERT_TRUE(index && index->asFile());
    EXPECT_EQ(index->asFile()->byteLength(), 2049u);
    EXPECT_EQ(index->asFile()->sectorLength(), 2u);
    EXPECT_EQ(volume->nodeForPath("/BDMV", "empty.txt")->asFile()->sectorLength(), 0u);
    // Compares pointers: looking up the folder by path and looking it up as a node of its parent
    // must give the same object.
    EXPECT_EQ(volume->nodeForPath("/BDMV", "STREAM")->asDirectory(), stream.get());
    // Files sorted by parent path, then name, ignoring case.
    ASSERT_EQ(volume->countOfVolumeFiles(), 3u);
    EXPECT_EQ(volume->objectInVolumeFilesAtIndex(0)->nodeName(), "empty.txt");
    EXPECT_EQ(volume->objectInVolumeFilesAtIndex(1)->nodeName(), "index.bdmv");
    // 00000.MTS comes last although its name sorts first, because "/BDMV/STREAM" comes after
    // "/BDMV" and the parent path is compared before the name.
    EXPECT_EQ(volume->objectInVolumeFilesAtIndex(2)->nodeName(), "00000.MTS");
    EXPECT_EQ(TMBSourceVolume::allDataFromSourceFile(index.get())->size(), 2049u);
    EXPECT_EQ(volume->allDataFromSourceFileNamed("00000.mts", "/BDMV/STREAM"), TMBValue::Bytes({'s', 't', 'r', 'e', 'a', 'm', ' ', 'b', 'y', 't', 'e', 's'}));
    // A folder is a node without data, so the request gives no value instead of an empty one.
    EXPECT_FALSE(TMBSourceVolume::allDataFromSourceFile(stream.get()));
}

TEST_F(TMBSourceVolumeTest, LinksInsideAreFollowedOthersAreSkippedOrRefused) {
    makeDisc();
    // The target lies inside the scanned folder, so its files appear a second time below /LINKED.
    fs::create_directory_symlink(base / "BDMV/STREAM", base / "LINKED");
    // A named pipe is neither a file nor a folder. It is left out without failing the scan, unlike
    // the bad links below.
    ASSERT_EQ(mkfifo((base / "BDMV/fifo").c_str(), 0600), 0);
    TMBRef<TMBSourceFolderVolume> volume = scan();
    ASSERT_TRUE(volume);
    EXPECT_TRUE(volume->nodeForPath("/LINKED", "00000.MTS"));
    EXPECT_FALSE(volume->nodeForPath("/BDMV", "fifo"));

    struct Case {
        const char* name;
        fs::path target;
        const char* message;
    } cases[] = {
        {"outside", fs::temp_directory_path(), "leads outside the source folder"},
        {"loop", base / "BDMV", "link loop"},
        {"dangling", base / "missing", "could not be followed"},
    };
    for (const Case& c : cases) {
        fs::create_directory_symlink(c.target, base / "BDMV/STREAM" / c.name);
        TMBErrorRef error;
        EXPECT_FALSE(scan(&error)) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->localizedDescription().find(c.message), std::string::npos) << error->localizedDescription();
        // The link can be reached through LINKED as well, but the message has to give its path
        // below BDMV/STREAM.
        EXPECT_NE(error->localizedDescription().find(std::string("BDMV/STREAM/") + c.name), std::string::npos)
            << error->localizedDescription();
        // Each link is removed again, so the next case meets only its own.
        fs::remove(base / "BDMV/STREAM" / c.name);
    }
}

TEST_F(TMBSourceVolumeTest, MissingFolderFailsWithError) {
    fs::remove_all(base);
    TMBErrorRef error;
    EXPECT_FALSE(scan(&error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find(base.string()), std::string::npos);
}

TEST_F(TMBSourceVolumeTest, NameMappingRenamesRelativeToOriginalNames) {
    makeDisc();
    writeFile(base / "BDMV/STREAM/00001.m2ts", "other");
    TMBRef<TMBSourceFolderVolume> volume = scan();
    ASSERT_TRUE(volume);
    // Keys can be endings of names, compared without regard to case: ".mts" turns 00000.MTS into
    // 00000.m2ts. The second key already equals its value in that comparison.
    TMBValue::Dictionary streamNames{{TMBValue(".mts"), TMBValue(".m2ts")}, {TMBValue(".M2TS"), TMBValue(".m2ts")}};
    TMBValue::Dictionary bdmvNames{{TMBValue("INDEX.BDMV"), TMBValue("index.bdm")}};
    // The outer keys are folder paths, also compared without regard to case, and the inner keys
    // can be whole names as well as endings. A path that is not on the volume is passed over.
    volume->applyNodeNameMapping(TMBValue(TMBValue::Dictionary{{TMBValue("/BDMV/STREAM"), TMBValue(streamNames)},
                                                               {TMBValue("/bdmv"), TMBValue(bdmvNames)},
                                                               {TMBValue("/ABSENT"), TMBValue(bdmvNames)}}));
    TMBRef<TMBSourceNode> renamed = volume->nodeForPath("/BDMV/STREAM", "00000.m2ts");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->nodeName(), "00000.m2ts");
    EXPECT_EQ(renamed->originalNodeName(), "00000.MTS");
    // A key equal to its value ignoring case renames nothing.
    EXPECT_EQ(volume->nodeForPath("/BDMV/STREAM", "00001.m2ts")->originalNodeName(), "00001.m2ts");
    EXPECT_EQ(volume->nodeForPath("/BDMV", "index.bdm")->originalNodeName(), "index.bdmv");
    // A renamed file is still read under its name on disk.
    EXPECT_EQ(TMBSourceVolume::allDataFromSourceFile(renamed.get())->size(), 12u);

    // A mapping is applied to the original names and not on top of the previous one, so an empty
    // mapping restores them.
    volume->applyNodeNameMapping(TMBValue(TMBValue::Dictionary{}));
    EXPECT_EQ(renamed->nodeName(), "00000.MTS");
    EXPECT_EQ(renamed->originalNodeName(), "00000.MTS");
    EXPECT_TRUE(volume->nodeForPath("/BDMV", "index.bdmv"));
    std::string same = "00000.MTS";
    renamed->replaceNodeNameWithName(&same);
    // Giving a node its original name stores no separate original, and originalNodeName then
    // answers with the current name.
    EXPECT_TRUE(renamed->primitiveValueForKey("originalNodeName").isNone());
}

TEST_F(TMBSourceVolumeTest, ProducerReadsSequentiallyWithoutSeekingAndFailsOnShortFiles) {
    std::string contents(10000, 0);
    // The values repeat every 256 bytes. Since 4000 leaves a remainder of 160 when divided by 256,
    // data read from offset 0 instead of 4000 would not match.
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7);
    writeFile(base / "data.bin", contents);
    TMBRef<TMBSourceFolderVolume> volume = scan();
    ASSERT_TRUE(volume);
    TMBSourceFile* file = volume->nodeForPath("", "data.bin")->asFile();
    // The cast gives access to the file position and descriptor, which the test needs to observe
    // how the producer reads.
    TMBRef<TMBVirtualSourceFolderFileDataProducer> producer = TMBCast<TMBVirtualSourceFolderFileDataProducer>(file->dataProducer());
    ASSERT_TRUE(producer);
    EXPECT_EQ(producer->dataByteLength(), 10000u);
    std::string buffer(4000, 0);
    ASSERT_TRUE(producer->produceDataInBuffer(buffer.data(), 4000, 0));
    EXPECT_EQ(producer->filePosition(), 4000u);
    // Starts at 4000, exactly where the first read stopped, so the position already fits. The two
    // reads after it jump forward to 9900 and back to 5.
    ASSERT_TRUE(producer->produceDataInBuffer(buffer.data(), 4000, 4000));
    EXPECT_EQ(buffer, contents.substr(4000, 4000));
    ASSERT_TRUE(producer->produceDataInBuffer(buffer.data(), 100, 9900));
    EXPECT_EQ(buffer.substr(0, 100), contents.substr(9900));
    ASSERT_TRUE(producer->produceDataInBuffer(buffer.data(), 10, 5));
    EXPECT_EQ(buffer.substr(0, 10), contents.substr(5, 10));
    producer->releaseDataProducer();
    EXPECT_EQ(producer->fileDescriptor(), -1);
    // Reading after the release is treated as a programming error and throws, whereas a failed
    // read returns false.
    EXPECT_THROW(producer->produceDataInBuffer(buffer.data(), 10, 0), TMBInternalInconsistency);

    // The file shrank after the scan: a read past its new end fails instead of delivering garbage.
    fs::resize_file(base / "data.bin", 5000);
    TMBRef<TMBDataProducer> shrunk = file->dataProducer();
    // The range from 4000 to 8000 begins inside the shortened file but crosses its new end at
    // 5000. A partial read must count as a failure.
    EXPECT_FALSE(shrunk->produceDataInBuffer(buffer.data(), 4000, 4000));
    EXPECT_FALSE(TMBSourceVolume::allDataFromSourceFile(file));
    fs::remove(base / "data.bin");
    // With the file gone from disk, the node from the scan still exists but can no longer supply a
    // producer.
    EXPECT_FALSE(file->dataProducer());
}

TEST_F(TMBSourceVolumeTest, VerifyComparesDirectoriesAndFilesOneToOne) {
    makeDisc();
    TMBRef<TMBSourceFolderVolume> old = scan();
    ASSERT_TRUE(old);
    struct Case {
        const char* change;
        bool conformant;
    } cases[] = {{"none", true}, {"longer file", true}, {"extra file", false}, {"renamed file", false}, {"extra folder", false}};
    // The old volume stays as first scanned. The longer file remains in place for the later cases,
    // which does no harm because lengths do not count in the comparison.
    for (const Case& c : cases) {
        const std::string change = c.change;
        if (change == "longer file") writeFile(base / "BDMV/index.bdmv", "longer than before, but the same name");
        if (change == "extra file") writeFile(base / "BDMV/extra", "");
        if (change == "renamed file") fs::rename(base / "BDMV/empty.txt", base / "BDMV/other.txt");
        if (change == "extra folder") fs::create_directories(base / "BDMV/NEW");
        TMBRef<TMBSourceFolderVolume> current = scan();
        ASSERT_TRUE(current);
        // Starts with the opposite of the expected answer, so a comparison that never sets it
        // fails the test.
        bool conformant = !c.conformant;
        // The return value tells that the comparison could be carried out. Whether the volumes
        // match is reported through the flag alone.
        EXPECT_TRUE(current->verifyWithOldSourceVolume(*old, &conformant, nullptr));
        EXPECT_EQ(conformant, c.conformant) << c.change;
        if (change == "extra file") fs::remove(base / "BDMV/extra");
        if (change == "renamed file") fs::rename(base / "BDMV/other.txt", base / "BDMV/empty.txt");
    }
}

TEST_F(TMBSourceVolumeTest, FolderFileOnOtherVolumeKindIsAnInternalFailure) {
    // A plain source volume has no base folder on disk to read from, so making a folder file for
    // it must throw instead of returning null.
    TMBRef<TMBSourceVolume> plain = TMBTransactionObject::createWithRootObject<TMBSourceVolume>(root.get());
    EXPECT_THROW(TMBSourceFolderFile::fileWithVolume(*plain, "x", 0, 0), TMBInternalInconsistency);
}
