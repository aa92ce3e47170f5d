/*
 * Checks how the image writer turns a producer's bytes into a file: on success the whole image
 * stands under the requested name, and on failure the file that was there before stays.
 * PatternProducer computes its bytes from their offsets, so hasPatternBytes can compute them again
 * and find a wrong, missing or extra byte. Failing reads come from the producer's failAt_, failing
 * writes from FileSizeLimit, which acts on the whole process and therefore lives only around the
 * writing call. The folder listings show whether a partial file was left behind.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "TMBDataProducer.h"
#include "TMJDiscImageWriter.h"
#include "TMJModelTestSupport.h"

namespace fs = std::filesystem;

namespace {
// Bytes that depend on their offset; fails every request that reaches `failAt`.
class PatternProducer : public TMBDataProducer {
public:
    // With UINT64_MAX as failAt no valid request is refused, since no end offset can lie above it.
    PatternProducer(uint64_t length, uint64_t failAt = UINT64_MAX) : TMBDataProducer(length, {}), failAt_(failAt) {}
    // The first term repeats every 256 bytes, so the number of the 2048-byte sector is mixed in to
    // tell sectors apart: offset 0 gives 0, while offset 2048 gives 0 ^ 1 = 1.
    static uint8_t byteAt(uint64_t offset) { return static_cast<uint8_t>((offset * 7) ^ (offset >> 11)); }
    uint64_t producedBytes = 0;
    bool produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) override {
        // Counted before the checks, so refused requests count too, and a total of 0 means that no
        // byte was ever asked for.
        producedBytes += length;
        // A request that ends exactly at failAt_ succeeds. One byte more and the whole request
        // fails, with the buffer left untouched.
        if (!isValidRequest(length, offset) || offset + length > failAt_) return false;
        auto* bytes = static_cast<uint8_t*>(buffer);
        for (uint64_t i = 0; i < length; ++i) bytes[i] = byteAt(offset + i);
        return true;
    }

private:
    uint64_t failAt_;
};

const std::vector<uint8_t> oldImage = {'o', 'l', 'd'};

::testing::AssertionResult hasPatternBytes(const fs::path& path, uint64_t length) {
    std::vector<uint8_t> written = readFile(path);
    // The length comes first: it keeps the loop below inside the vector and catches a tail left
    // over from a longer file.
    if (written.size() != length) return ::testing::AssertionFailure() << "length " << written.size();
    for (uint64_t i = 0; i < length; ++i)
        if (written[i] != PatternProducer::byteAt(i)) return ::testing::AssertionFailure() << "byte " << i;
    return ::testing::AssertionSuccess();
}

// Limits the size of files this process writes while it lives (as a full disk would).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ ends the process by default. When it is ignored, a write past the limit fails
        // with EFBIG instead, so this has to happen before the limit is set.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Runs in the reverse order of the constructor: were the old handler back first, a write in
    // between could still raise SIGXFSZ under the small limit.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int);
};
}  // namespace

TEST(TMJDiscImageWriter, WritesEveryByteAndReplacesTheFileOnlyAtTheEnd) {
    ScratchFolder folder("writer");
    writeFile(folder / "out.iso", oldImage);
    const uint64_t length = 3 * TMJDiscImageWriter::chunkByteLength + 1000;
    PatternProducer producer(length);
    TMBErrorRef error;
    // The streamed message is evaluated only when the assertion fails, so error is not
    // dereferenced after a success.
    ASSERT_TRUE(TMJDiscImageWriter::writeImageWithDataProducer(producer, (folder / "out.iso").string(), nullptr, {}, &error))
        << error->localizedDescription();
    EXPECT_TRUE(hasPatternBytes(folder / "out.iso", length));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.iso"});

    // Lengths around the batches the file is written in.
    constexpr uint64_t batch = TMJDiscImageWriter::batchByteLength;
    // Exactly one batch, 2048 bytes more than one, two batches with an uneven rest, and a single
    // byte. Each pass replaces the result of the one before, so the last also shows that a longer
    // old file leaves no tail.
    for (uint64_t size : {batch, batch + 2048, 2 * batch + TMJDiscImageWriter::chunkByteLength + 1000, uint64_t{1}}) {
        PatternProducer sized(size);
        ASSERT_TRUE(TMJDiscImageWriter::writeImageWithDataProducer(sized, (folder / "out.iso").string(), nullptr, {}, &error))
            << size << ": " << error->localizedDescription();
        EXPECT_TRUE(hasPatternBytes(folder / "out.iso", size)) << size;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.iso"}) << size;
    }

    // A link names the file it points at: that file is replaced and the link stays a link.
    writeFile(folder / "real.iso", oldImage);
    // The target is a relative path, so it has to be resolved from the folder of the link and not
    // from the working directory.
    fs::create_symlink("real.iso", folder / "link.iso");
    PatternProducer small(5000);
    ASSERT_TRUE(TMJDiscImageWriter::writeImageWithDataProducer(small, (folder / "link.iso").string(), nullptr, {}, &error));
    EXPECT_TRUE(fs::is_symlink(folder / "link.iso"));
    EXPECT_EQ(fs::file_size(folder / "real.iso"), 5000u);
}

TEST(TMJDiscImageWriter, FailuresKeepTheOldFileAndLeaveNoPartialFile) {
    ScratchFolder folder("writer-fail");
    fs::create_directory(folder / "a folder");
    struct Case {
        const char* name;
        std::string target;
        uint64_t failAt;
        std::string expected;
    } cases[] = {
        {"unreadable volume data", "out.iso", 2 * TMJDiscImageWriter::chunkByteLength + 5 * 2048 + 10, "Volume data cannot be read: sector 65"},
        {"folder as output", "a folder", UINT64_MAX, "is a folder"},
        {"folder as output with slash", "out.iso/", UINT64_MAX, "is a folder"},
        {"missing folder", "missing/out.iso", UINT64_MAX, "cannot be created in"},
    };
    for (const Case& c : cases) {
        writeFile(folder / "out.iso", oldImage);
        // In the first case failAt lies 5 * 2048 + 10 bytes past the second chunk, so the sector
        // holding it can be read only in part and is the one to report. The expected 65 = 2 * 30 +
        // 5 fits chunks of 30 sectors.
        PatternProducer producer(4 * TMJDiscImageWriter::chunkByteLength, c.failAt);
        TMBErrorRef error;
        EXPECT_FALSE(TMJDiscImageWriter::writeImageWithDataProducer(producer, (folder.path() / c.target).string(), nullptr,
                                                                     {}, &error))
            << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->localizedDescription().find(c.expected), std::string::npos) << c.name << ": " << error->localizedDescription();
        EXPECT_EQ(readFile(folder / "out.iso"), oldImage) << c.name;
        std::vector<std::string> entries = folder.entries();
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"a folder", "out.iso"})) << c.name;
        EXPECT_TRUE(fs::is_empty(folder / "a folder")) << c.name;
    }
}

// The disk fills up in the middle of the image: the old image in the same folder stays as it was.
TEST(TMJDiscImageWriter, AWriteFailureKeepsTheOldFileAndLeavesNoPartialFile) {
    ScratchFolder folder("writer-full");
    writeFile(folder / "out.iso", oldImage);
    PatternProducer producer(3 * TMJDiscImageWriter::batchByteLength);
    TMBErrorRef error;
    bool written;
    {
        // The limit lies 4096 bytes into the second of three batches. The braces lift it before
        // the assertions read files and report.
        FileSizeLimit limit(TMJDiscImageWriter::batchByteLength + 4096);
        written = TMJDiscImageWriter::writeImageWithDataProducer(producer, (folder / "out.iso").string(), nullptr, {}, &error);
    }
    EXPECT_FALSE(written);
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("Volume data cannot be written to"), std::string::npos)
        << error->localizedDescription();
    // EFBIG is what the system returns for going past RLIMIT_FSIZE, so its text shows that the
    // system's reason reaches the user.
    EXPECT_NE(error->localizedDescription().find(std::strerror(EFBIG)), std::string::npos) << error->localizedDescription();
    EXPECT_EQ(readFile(folder / "out.iso"), oldImage);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.iso"});
}

// The image's length is reserved before anything is produced: a disk too small for it fails at once.
TEST(TMJDiscImageWriter, ADiskTooSmallFailsBeforeTheImageIsProduced) {
    ScratchFolder folder("writer-small");
    writeFile(folder / "out.iso", oldImage);
    PatternProducer producer(3 * TMJDiscImageWriter::batchByteLength);
    TMBErrorRef error;
    bool written;
    {
        FileSizeLimit limit(TMJDiscImageWriter::batchByteLength);
        written = TMJDiscImageWriter::writeImageWithDataProducer(producer, (folder / "out.iso").string(), nullptr, {}, &error);
    }
    EXPECT_FALSE(written);
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find(std::strerror(EFBIG)), std::string::npos) << error->localizedDescription();
    EXPECT_EQ(producer.producedBytes, 0u);
    EXPECT_EQ(readFile(folder / "out.iso"), oldImage);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.iso"});
}
