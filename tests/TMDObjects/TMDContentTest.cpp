/*
 * Runs disc folders through TMDContent and compares what loading, digest-only reading and problem
 * collection say about the same data. A test opens a fixture disc directly or damages a private
 * copy, wraps the folder in a source volume and passes that to load() or digestOnly(). Both answer
 * with a string, either 40 hex digits or text starting with "error: ", so success and failure are
 * compared in the same way. A copy is changed before the volume that has to show the change is
 * opened, and content is built under the root made for the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <openssl/evp.h>
#include <set>
#include <unistd.h>

#include "TMBProgress.h"
#include "TMBProgressOwner.h"
#include "TMBRunLoop.h"
#include "TMBSourceFolderVolume.h"
#include "TMDContent.h"
#include "TMDDiscFileTestSupport.h"

namespace fs = std::filesystem;

namespace {
// SHA-1 of whatever is fed, as hex.
class Digest {
public:
    // The context takes data as soon as the object exists. It stays owned here, so code that gets
    // it through context() may feed it but not free it.
    Digest() : context_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context_, EVP_sha1(), nullptr); }
    ~Digest() { EVP_MD_CTX_free(context_); }
    EVP_MD_CTX* context() { return context_; }
    // Finalises the context, so it is called once, after the last data has been fed. A byte gives
    // two digits, high half first: 0xA7 becomes "a7", and the 20 bytes of a SHA-1 give the 40
    // characters the tests look for.
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_, digest, &length);
        std::string text;
        for (unsigned int i = 0; i < length; ++i) text += "0123456789abcdef"[digest[i] >> 4], text += "0123456789abcdef"[digest[i] & 15];
        return text;
    }

private:
    EVP_MD_CTX* context_;
};

class TMDContentTest : public testing::Test {
protected:
    void SetUp() override {
        root = TMBTransactionRootObject::createRoot<TMDDiscFileTestRoot>();
        // Process id and test name keep tests that run at the same time in separate folders. This
        // is only a path until copyOf() fills it; the removal below clears what a process with the
        // same id may have left.
        work = fs::temp_directory_path() / ("tamber-content-" + std::to_string(getpid()) + "-" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work);
    }
    void TearDown() override {
        // Cancelling without an open transaction is avoided by asking first, as a test may end
        // either way.
        if (root->hasAnyTransactionBegun()) root->cancelTransaction();
        fs::remove_all(work);
    }
    // A copy of a fixture disc that a test may change.
    fs::path copyOf(const char* disc) {
        // Creates the work folder itself. Without an overwrite option the copy fails on files that
        // are already there, so a second copy in one test needs work removed first.
        fs::copy(fs::path(TAMBER_TEST_DATA) / disc, work, fs::copy_options::recursive);
        return work;
    }
    // ASSERT needs a void function, so a failure is recorded with EXPECT and the null reference
    // still goes back; stopping the test is up to the caller.
    TMBRef<TMBSourceFolderVolume> volumeAt(const fs::path& path) {
        TMBErrorRef error;
        TMBRef<TMBSourceFolderVolume> volume = TMBSourceFolderVolume::sourceVolumeWithBaseDirectoryPath(path.string(), root.get(), &error);
        EXPECT_TRUE(volume) << (error ? error->localizedDescription() : "");
        return volume;
    }
    // Loads the volume; answers the load's digest, or the error text prefixed with "error: ".
    std::string load(TMBSourceVolume& volume, TMBRef<TMDContent>* content = nullptr) {
        // A new digest for this call lets separate loads be compared. After a failed load it may
        // hold part of the data and is dropped unread, and *content is set to null.
        Digest digest;
        TMBErrorRef error;
        TMBRef<TMDContent> loaded = TMDContent::contentWithSourceVolume(volume, digest.context(), nullptr, &error, root.get());
        if (content) *content = loaded;
        return loaded ? digest.hex() : "error: " + error->localizedDescription();
    }
    // Answers in the same form as load() but builds no content for the caller, so comparing the
    // two strings shows whether both routes feed the same bytes.
    std::string digestOnly(TMBSourceVolume& volume) {
        Digest digest;
        TMBErrorRef error;
        return TMDContent::getDigestWithSourceVolume(volume, digest.context(), &error) ? digest.hex()
                                                                                       : "error: " + error->localizedDescription();
    }
    TMBRef<TMDDiscFileTestRoot> root;
    fs::path work;
};
}  // namespace

TEST_F(TMDContentTest, FixturesLoadLinkTitlesAndDigestAlike) {
    // Gathers the digests of the discs; the size check after the loop proves that no two of them
    // are equal.
    std::set<std::string> digests;
    for (const char* disc : {"disc-simple", "disc-multi", "edge-blankpl"}) {
        TMBRef<TMBSourceFolderVolume> volume = volumeAt(fs::path(TAMBER_TEST_DATA) / disc);
        ASSERT_TRUE(volume);
        TMBRef<TMDContent> content;
        const std::string loaded = load(*volume, &content);
        // Stops before content, which is null after a failed load, is dereferenced below.
        ASSERT_EQ(loaded.size(), 40u) << disc << ": " << loaded;
        EXPECT_EQ(digestOnly(*volume), loaded) << disc;
        digests.insert(loaded);
        TMBRef<TMDIndexFile> index = content->indexFile();
        EXPECT_EQ(index->content().get(), content.get());
        EXPECT_EQ(index->firstPlayTitle()->movieObject()->movieObjectIndex(), 2u);
        EXPECT_EQ(index->topMenuTitle()->movieObject()->movieObjectIndex(), 1u);
        // Compares addresses, not values: linking has to give the title the very object that the
        // movie object file holds, not an equal copy.
        EXPECT_EQ(index->objectInTitlesAtIndex(0)->movieObject().get(),
                  content->movieObjectFile()->objectInMovieObjectsAtIndex(0).get());
        // A linked title writes the index of its movie object.
        EXPECT_EQ(*index->asFileData(), readTestFile(std::string(disc) + "/BDMV/index.bdmv"));
        // The key is the file number as an unsigned value, so 0 stands for a name such as
        // 00000.mpls.
        EXPECT_TRUE(content->objectInPlaylistsForKey(TMBValue(0u)));
        EXPECT_TRUE(content->objectInClipInfosForKey(TMBValue(0u)));
    }
    EXPECT_EQ(digests.size(), 3u);
}

// Both edits keep the file's length, so a different digest can only come from the content at the
// edited offset. Together they place the end of the head somewhere after byte 100 and before the
// last ten bytes of this stream; the exact limit is not checked.
TEST_F(TMDContentTest, DigestCoversStreamLengthAndHeadOnly) {
    const fs::path disc = copyOf("disc-simple");
    const std::string before = load(*volumeAt(disc));
    const fs::path stream = disc / "BDMV/STREAM/00000.m2ts";
    const auto length = fs::file_size(stream);
    {
        // Opening with in and out patches the file in place, where out alone would empty it. The
        // enclosing block closes the stream, so the byte is on disk before the disc is loaded
        // again.
        std::fstream file(stream, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(static_cast<std::streamoff>(length - 10));
        file.put('\x5A');
    }
    EXPECT_EQ(load(*volumeAt(disc)), before);  // a byte past the head does not count
    {
        std::fstream file(stream, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(100);
        file.put('\x5A');
    }
    EXPECT_NE(load(*volumeAt(disc)), before);
}

TEST_F(TMDContentTest, DirectoryRulesAndBadFilesFailLoadAndDigestAlike) {
    // A case makes one change to a new copy of disc-simple, and message is a part of the expected
    // error text. The case with the same number twice needs a temporary folder with case-sensitive
    // names, because 00000.mpls and 00000.MPLS have to exist side by side.
    struct Case {
        // Not just a label: the loop skips the digest check for names containing "index" or
        // "movie", so the wording of a new case decides what is checked.
        const char* name;
        std::function<void(const fs::path&)> change;
        const char* message;  // empty: loads
    } cases[] = {
        {"upper-case extension", [](const fs::path& d) { fs::rename(d / "BDMV/PLAYLIST/00000.mpls", d / "BDMV/PLAYLIST/00000.MPLS"); }, ""},
        {"stray file", [](const fs::path& d) { std::ofstream(d / "BDMV/PLAYLIST/notes.txt") << "x"; }, "\"BDMV/PLAYLIST/notes.txt\" does not belong"},
        {"short name", [](const fs::path& d) { fs::rename(d / "BDMV/PLAYLIST/00000.mpls", d / "BDMV/PLAYLIST/0.mpls"); }, "\"BDMV/PLAYLIST/0.mpls\" does not belong"},
        {"same number twice", [](const fs::path& d) { fs::copy(d / "BDMV/PLAYLIST/00000.mpls", d / "BDMV/PLAYLIST/00000.MPLS"); }, "same number"},
        {"no playlist folder", [](const fs::path& d) { fs::remove_all(d / "BDMV/PLAYLIST"); }, "\"BDMV/PLAYLIST\" is missing"},
        {"no clip folder", [](const fs::path& d) { fs::remove_all(d / "BDMV/CLIPINF"); }, "\"BDMV/CLIPINF\" is missing"},
        {"stream missing", [](const fs::path& d) { fs::remove(d / "BDMV/STREAM/00000.m2ts"); }, "\"BDMV/STREAM/00000.m2ts\" is missing"},
        {"index missing", [](const fs::path& d) { fs::remove(d / "BDMV/index.bdmv"); }, "\"BDMV/index.bdmv\" is missing"},
        {"index truncated", [](const fs::path& d) { fs::resize_file(d / "BDMV/index.bdmv", 50); }, "\"BDMV/index.bdmv\" is not valid"},
        {"index too long", [](const fs::path& d) { fs::resize_file(d / "BDMV/index.bdmv", 65 << 20); }, "too long for a navigation file"},
        {"movie objects wrong type", [](const fs::path& d) {
             std::fstream f(d / "BDMV/MovieObject.bdmv", std::ios::in | std::ios::out | std::ios::binary);
             // Replaces the first four bytes, which the expected message quotes back.
             f.write("MOBX", 4);
         }, "\"BDMV/MovieObject.bdmv\" is not valid: the type indicator is \"MOBX\""},
        {"dangling movie object", [](const fs::path& d) {
             std::fstream f(d / "BDMV/index.bdmv", std::ios::in | std::ios::out | std::ios::binary);
             // Byte 115 becomes 9, and the load must report that very number because no movie
             // object has it.
             f.seekp(108 + 7);
             f.put('\x09');
         }, "names movie object 9"},
        {"clip info is a folder", [](const fs::path& d) {
             // The file has to go first, since a folder cannot be created under a name in use. The
             // name is then still present, so a check for the name alone would not notice.
             fs::remove(d / "BDMV/CLIPINF/00000.clpi");
             fs::create_directory(d / "BDMV/CLIPINF/00000.clpi");
         }, "\"BDMV/CLIPINF/00000.clpi\" is missing (or is not a file)"},
    };
    for (const Case& c : cases) {
        // copyOf() does not overwrite, so the previous case's copy is removed before the next one
        // is made.
        fs::remove_all(work);
        const fs::path disc = copyOf("disc-simple");
        c.change(disc);
        TMBRef<TMBSourceFolderVolume> volume = volumeAt(disc);
        ASSERT_TRUE(volume) << c.name;
        TMBRef<TMDContent> content;
        const std::string loaded = load(*volume, &content);
        const std::string digest = digestOnly(*volume);
        // Here the upper-case extension must still yield playlist 0, and both digests must agree.
        if (std::string(c.message).empty()) {
            EXPECT_EQ(loaded.size(), 40u) << c.name << ": " << loaded;
            EXPECT_TRUE(content->objectInPlaylistsForKey(TMBValue(0u))) << c.name;
            EXPECT_EQ(digest, loaded) << c.name;
            continue;
        }
        // This also fails when a damaged disc loads after all, because 40 hex digits contain none
        // of the messages.
        EXPECT_NE(loaded.find(c.message), std::string::npos) << c.name << ": " << loaded;
        // Two full stops in a row would mean that a finished sentence was put into another that
        // adds its own.
        EXPECT_EQ(loaded.find(".."), std::string::npos) << c.name << ": " << loaded;
        // The digest refuses what loading refuses because of names and missing files.
        if (std::string(c.name).find("index") == std::string::npos && std::string(c.name).find("movie") == std::string::npos) {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix.
            EXPECT_EQ(digest.rfind("error: ", 0), 0u) << c.name << ": " << digest;
        }
    }
}

// A refused stream names its coding type once, in one sentence.
TEST_F(TMDContentTest, AStreamOfAnotherFormatIsNamedByItsCodingType) {
    // Both cases store 0x24 as a coding type, once at a fixed offset and once at an offset worked
    // out from an address in the file.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        const char* message;
    } cases[] = {
        {"HEVC stream in the playlist", [](const fs::path& d) {
             std::fstream f(d / "BDMV/PLAYLIST/00000.mpls", std::ios::in | std::ios::out | std::ios::binary);
             // The sum is 129, the byte position that the expected message gives.
             f.seekp(68 + 34 + 16 + 11);  // the coding type of the first play item's video stream
             f.put('\x24');
         }, "error: The playlist file 00000.mpls is not valid at byte 129: play item 0 lists a stream with coding type 0x24, which is not a BD-ROM coding type."},
        {"HEVC stream in the clip", [](const fs::path& d) {
             std::fstream f(d / "BDMV/CLIPINF/00000.clpi", std::ios::in | std::ios::out | std::ios::binary);
             char address[4];
             f.seekg(12);
             f.read(address, 4);
             // Joins four big-endian bytes. The step through uint8_t stops a byte of 0x80 or more
             // from being sign-extended where char is signed. For example, 00 00 01 10 gives 272,
             // and the patch below lands at 272 + 17 = 289.
             const uint32_t programInfo = uint32_t(uint8_t(address[0])) << 24 | uint32_t(uint8_t(address[1])) << 16 |
                                          uint32_t(uint8_t(address[2])) << 8 | uint8_t(address[3]);
             // The seek is needed for more than the position: a file stream must be repositioned
             // between a read and a write.
             f.seekp(programInfo + 14 + 3);
             f.put('\x24');
         }, "has coding type 0x24, which is not a BD-ROM coding type."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work);
        const fs::path disc = copyOf("disc-simple");
        c.change(disc);
        TMBRef<TMBSourceFolderVolume> volume = volumeAt(disc);
        ASSERT_TRUE(volume);
        const std::string loaded = load(*volume);
        EXPECT_NE(loaded.find(c.message), std::string::npos) << loaded;
        EXPECT_EQ(loaded.find(".."), std::string::npos) << loaded;
        // A capital letter after the colon would show a complete sentence wrapped inside a second
        // one.
        EXPECT_EQ(loaded.find("is not valid: The"), std::string::npos) << loaded;
    }
}

TEST_F(TMDContentTest, ProgressCountsBytesAndCancellationStopsLoading) {
    TMBRef<TMBSourceFolderVolume> volume = volumeAt(fs::path(TAMBER_TEST_DATA) / "disc-simple");
    ASSERT_TRUE(volume);
    // Adds up the full lengths of the files directly in the four folders named below. Streams
    // count whole, although the digest takes only their head, and files in other folders are left
    // out.
    uint64_t expected = 0;
    for (std::size_t i = 0, count = volume->countOfVolumeFiles(); i < count; ++i) {
        TMBRef<TMBSourceFile> file = volume->objectInVolumeFilesAtIndex(i);
        if (file->parentDirectory()->directoryPath() == "/BDMV" || file->parentDirectory()->directoryPath() == "/BDMV/PLAYLIST" ||
            file->parentDirectory()->directoryPath() == "/BDMV/CLIPINF" || file->parentDirectory()->directoryPath() == "/BDMV/STREAM")
            expected += file->byteLength();
    }
    // Only the address is used, as the identity of the document that owns the operation and whose
    // operations are stopped.
    int document = 0;
    double counted = 0;
    bool cancelled = false;
    TMBErrorRef startError;
    // The lambda writes to locals by reference, so the run loop below has to see it finished
    // before the test returns.
    ASSERT_TRUE(TMBProgress::startForegroundOperation(
        [&](TMBProgress& progress) {
            TMBErrorRef error;
            EXPECT_TRUE(TMDContent::contentWithSourceVolume(*volume, nullptr, &progress, &error, root.get()));
            // Taken before the second load, so that the cancelled attempt cannot affect the count.
            counted = progress.progressCurrent();
            // Requested from inside the running operation, so the next load begins with the stop
            // already pending. It must return null, and error is read only after that.
            TMBProgress::stopOperationsForDocument(&document);
            cancelled = !TMDContent::contentWithSourceVolume(*volume, nullptr, &progress, &error, root.get()) && error->isCancel();
        },
        "Load", TMBProgressOwner::forDocument(&document), TMBValue(1), nullptr, &startError));
    TMBRunLoop::main().runUntil([&] { return !TMBProgress::hasOperations(); }, 5.0);
    // Exact comparison works because a double holds whole numbers up to 2^53 without rounding.
    EXPECT_EQ(counted, static_cast<double>(expected));
    EXPECT_TRUE(cancelled);
}

// Collecting the problems goes on past every damaged, missing or stray file and names each; a sound
// data set has none, and a strict load of a damaged one stops at its first problem.
TEST_F(TMDContentTest, CollectsEveryProblemOfADamagedDataSet) {
    const fs::path disc = copyOf("disc-multi");
    {
        // The undamaged copy is checked first, so the problems found later come from the four
        // changes below and not from the fixture.
        TMBRef<TMBSourceFolderVolume> sound = volumeAt(disc);
        ASSERT_TRUE(sound);
        EXPECT_TRUE(TMDContent::contentProblemsWithSourceVolume(*sound, root.get()).empty());
    }
    fs::resize_file(disc / "BDMV/index.bdmv", 9);
    std::ofstream(disc / "BDMV/PLAYLIST/readme.txt") << "x";
    fs::resize_file(disc / "BDMV/CLIPINF/00001.clpi", 20);
    fs::remove(disc / "BDMV/STREAM/00002.m2ts");
    TMBRef<TMBSourceFolderVolume> volume = volumeAt(disc);
    ASSERT_TRUE(volume);
    const std::vector<std::string> problems = TMDContent::contentProblemsWithSourceVolume(*volume, root.get());
    // Listed in the order in which the problems must be reported: index, playlists, clips,
    // streams. This differs from a plain set comparison, as the loop below matches them position
    // by position.
    const char* expected[] = {"\"BDMV/index.bdmv\" is not valid", "\"BDMV/PLAYLIST/readme.txt\" does not belong",
                              "clip information file 00001.clpi is not valid", "\"BDMV/STREAM/00002.m2ts\" is missing"};
    // Ends the test on a different count, which keeps the loop from reading past expected.
    ASSERT_EQ(problems.size(), std::size(expected)) << testing::PrintToString(problems);
    for (std::size_t i = 0; i < problems.size(); ++i) EXPECT_NE(problems[i].find(expected[i]), std::string::npos) << problems[i];
    // The strict load must give the first collected problem word for word, so both routes have to
    // share their order and their texts.
    EXPECT_EQ(load(*volume), "error: " + problems.front());
}
