/*
 * Checks a family of data producers that answer requests for a byte range, each taking its bytes
 * from a different place: zeros, a source, an owner's fragments, another producer, or another
 * producer with a SHA-1 kept alongside. The fakes below stand at the far end of the chain, serving
 * memory or a file, logging what they are asked and failing on demand. A request passes from the
 * outer producer down to such a fake, and the tests compare the returned buffer and the logged
 * requests with values computed independently. Refused ranges and failing sources give false,
 * while misuse such as a missing collaborator raises an exception. The digest is the part that
 * depends on call order, since it stays valid through gapless reading from offset zero.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TMBDataProducer.h"
#include "TMBDigestDataProducer.h"
#include "TMBFailure.h"
#include "TMBOwnerDataProducer.h"
#include "TMBOwningDataProducer.h"
#include "TMBSourceDataProducer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The i >> 8 term keeps the pattern from repeating every 256 bytes, so data taken from the wrong
// offset shows up. With seed 1 the bytes start 1, 8, 15, while index 256 gives 1 + 1792 + 1, which
// is 2 after the cast, not 1 again.
Bytes patternBytes(std::size_t length, uint8_t seed = 1) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

std::string hex(const uint8_t* bytes, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        // The high half of the byte goes first and the digits are lowercase, to match the digest
        // constants: 0xA9 becomes "a9".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Passes when the operation raises TMBInternalInconsistency with the given message. A normal
// return is reported as a test failure, and an exception of another type is not caught here.
void expectFailure(const std::function<void()>& operation, const std::string& message) {
    try {
        operation();
        ADD_FAILURE() << "no failure raised, expected \"" << message << "\"";
    } catch (const TMBInternalInconsistency& failure) {
        std::string text = failure.what();
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // prefix test.
        EXPECT_EQ(text.rfind("Failure in [", 0), 0u) << text;
        // The message has to follow the closing "): " of the location part directly, but more text
        // may come after it.
        EXPECT_NE(text.find("): " + message), std::string::npos) << text;
    }
}

// A source serving bytes from memory; records every request and can be told to fail.
class MemorySource : public TMBDataProductionSourceProtocol {
public:
    explicit MemorySource(Bytes bytes) : bytes_(std::move(bytes)) {}
    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer*) override {
        // Logged before the checks, so refused requests appear in the list too.
        requests.emplace_back(offset, length);
        // All or nothing: a request reaching past the end copies no bytes, so a producer that
        // wants zeros there has to shorten its request first.
        if (fail || offset + length > bytes_.size()) return false;
        std::memcpy(buffer, bytes_.data() + offset, length);
        return true;
    }
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer*) override { return bytes_.size(); }

    std::vector<std::pair<uint64_t, uint64_t>> requests;
    bool fail = false;

private:
    Bytes bytes_;
};

// A source of the given length that records its requests without touching the buffer.
class RecordingSource : public TMBDataProductionSourceProtocol {
public:
    explicit RecordingSource(uint64_t length) : length_(length) {}
    bool produceDataInBuffer(void*, uint32_t length, uint64_t offset, TMBDataProducer*) override {
        // The 32-bit length is widened on storing, which lets the tests compare it with 64-bit
        // sums.
        requests.emplace_back(offset, length);
        return true;
    }
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer*) override { return length_; }
    std::vector<std::pair<uint64_t, uint64_t>> requests;

private:
    uint64_t length_;
};

// An owner with a fixed fragment table; a fragment without producer is served by the asking producer.
class TableOwner : public TMBDataProductionOwnerProtocol {
public:
    // The start counts in the owner's bytes, not the producer's. A null producer marks a hole, for
    // which the lookup hands back whoever asked.
    struct Fragment {
        uint64_t start, length;
        TMBRef<TMBDataProducer> producer;
    };
    TableOwner(uint64_t length, std::vector<Fragment> fragments) : length_(length), fragments_(std::move(fragments)) {}
    TMBRef<TMBDataProducer> fragmentContainingByteOffset(uint64_t byteOffset, uint64_t* start, uint64_t* length,
                                                         TMBDataProducer* asking) override {
        // Ranges are half open: with fragments {0, 30} and {30, 20}, offset 30 belongs to the
        // second. The first match wins, and when none contains the offset the result is null with
        // both outputs left as they were.
        for (const Fragment& fragment : fragments_) {
            if (byteOffset >= fragment.start && byteOffset < fragment.start + fragment.length) {
                *start = misplaceFragments ? byteOffset + 1 : fragment.start;
                *length = fragment.length;
                return fragment.producer ? fragment.producer : TMBRef<TMBDataProducer>(asking);
            }
        }
        return nullptr;
    }
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer*) override { return length_; }
    // When set, the lookup reports a start one past the requested offset, so the fragment it
    // returns claims not to contain the byte that was asked for.
    bool misplaceFragments = false;

private:
    uint64_t length_;
    std::vector<Fragment> fragments_;
};

// A source producer over memory that counts how often it was released.
class ReleaseCountingProducer : public TMBSourceDataProducer {
public:
    ReleaseCountingProducer(uint64_t length, TMBDataProductionSourceProtocol* source)
        : TMBSourceDataProducer(length, source, TMBValue()) {}
    // Counts the call without passing it on to the base class.
    void releaseDataProducer() override { ++releases; }
    int releases = 0;
};

// Reads a file with pread, looping over short reads.
class FileSource : public TMBDataProductionSourceProtocol {
public:
    // A failed open leaves fd_ at -1. The object can still be used then: reads return false, the
    // length is 0 and the destructor closes nothing.
    explicit FileSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileSource() override {
        if (fd_ >= 0) ::close(fd_);
    }
    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer*) override {
        auto* bytes = static_cast<char*>(buffer);
        // A single pread may return less than asked, so pointer, offset and remaining length
        // advance together until nothing is left.
        while (length > 0) {
            ssize_t got = ::pread(fd_, bytes, length, static_cast<off_t>(offset));
            // Zero means the end of the file came before the request was filled, which counts as a
            // failure just like an error. Bytes from earlier rounds stay in the buffer.
            if (got <= 0) return false;
            bytes += got;
            offset += static_cast<uint64_t>(got);
            length -= static_cast<uint32_t>(got);
        }
        return true;
    }
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer*) override {
        // This moves the file position, which does not disturb the reads because pread takes its
        // own offset.
        off_t end = ::lseek(fd_, 0, SEEK_END);
        return end < 0 ? 0 : static_cast<uint64_t>(end);
    }

private:
    int fd_;
};

Bytes produce(TMBDataProducer& producer, uint64_t length, uint64_t offset, bool* ok = nullptr) {
    // Prefilled with 0xAA so that a byte the producer forgot to write cannot pass for a delivered
    // zero.
    Bytes buffer(length, 0xAA);
    bool produced = producer.produceDataInBuffer(buffer.data(), length, offset);
    if (ok) *ok = produced;
    return buffer;
}

// Takes the first operand by value, so appending changes a copy and the caller's data stays
// intact.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Known SHA-1 test vectors (FIPS 180-1).
const char* const sha1OfMillionA = "34aa973cd4c4daa4f61eeb2bdbad27316534016f";
const char* const sha1OfEmpty = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

std::string volumeDigest(const TMBDigestDataProducer& producer) {
    uint8_t digest[TMBDigestDataProducer::digestLength];
    // The digest array is uninitialised until getVolumeDigest fills it, so it is turned into text
    // after a true result and not otherwise.
    return producer.getVolumeDigest(digest) ? hex(digest, sizeof digest) : "invalid";
}

}  // namespace

TEST(TMBDataProducer, RequestRangeIsCheckedAndTheBaseDeliversZeros) {
    TMBRef<TMBDataProducer> producer = TMBDataProducer::dataProducerWithDataByteLength(100, TMBValue("ctx"));
    EXPECT_EQ(producer->context().stringValue(), "ctx");
    // A request is valid when it is not empty and ends at or before byte 100: 10 at 90 fits, 11 at
    // 90 does not. The last case guards against overflow, because 2 plus the largest 64-bit offset
    // wraps round to 1, which a plain comparison of the sum would accept.
    struct Case {
        uint64_t length, offset;
        bool valid;
    } cases[] = {{0, 0, false}, {0, 50, false}, {100, 0, true}, {10, 90, true},
                 {11, 90, false}, {1, 100, false}, {1, 99, true}, {2, ~uint64_t(0), false}};
    for (const Case& c : cases) {
        // At least one byte is allocated, so the zero-length cases are refused for their length
        // and not because of an empty vector's pointer.
        Bytes buffer(std::max<uint64_t>(c.length, 1), 0xAA);
        bool ok = c.length <= 1000 && producer->produceDataInBuffer(buffer.data(), c.length, c.offset);
        EXPECT_EQ(ok, c.valid) << "length " << c.length << " offset " << c.offset;
        if (c.valid) {
            EXPECT_EQ(buffer, Bytes(c.length, 0));
        }
    }
    // Raising the length takes effect at once: bytes 100 to 119, out of range before, can now be
    // requested.
    producer->setDataByteLength(120);
    bool ok = false;
    EXPECT_EQ(produce(*producer, 20, 100, &ok), Bytes(20, 0));
    EXPECT_TRUE(ok);
}

TEST(TMBDataProducer, ConstructorsRefuseMissingCollaboratorsAndInitializersThatDoNotFit) {
    MemorySource source(patternBytes(4));
    TableOwner owner(4, {});
    TMBRef<TMBDataProducer> owned = TMBDataProducer::dataProducerWithDataByteLength(4);
    TMBRef<TMBDataProducer> none;
    // Each creation sits in a lambda so that its exception is raised inside expectFailure. The
    // casts on nullptr give the null a pointer type, which selects the source or owner overload.
    // Two refusals are told apart: a null collaborator is named in the message, while an argument
    // list that does not suit the class gives "Initializer not allowed".
    struct Case {
        const char* name;
        std::function<void()> create;
        const char* message;
    } cases[] = {
        {"source nil", [&] { TMBSourceDataProducer::dataProducerWithDataByteLength(4, static_cast<TMBDataProductionSourceProtocol*>(nullptr)); },
         "Data production source must not be nil"},
        {"owner nil", [&] { TMBOwnerDataProducer::dataProducerWithDataByteLength(4, static_cast<TMBDataProductionOwnerProtocol*>(nullptr)); },
         "Data production owner must not be nil"},
        {"owner nil with offset",
         [&] { TMBOwnerDataProducer::dataProducerWithDataByteLength(4, static_cast<TMBDataProductionOwnerProtocol*>(nullptr), uint64_t(2)); },
         "Data production owner must not be nil"},
        {"owned nil", [&] { TMBOwningDataProducer::dataProducerWithDataByteLength(4, none); }, "Owned data producer must not be nil"},
        {"owned nil with offset", [&] { TMBOwningDataProducer::dataProducerWithDataByteLength(4, none, 1); },
         "Owned data producer must not be nil"},
        {"digest owned nil", [&] { TMBDigestDataProducer::dataProducerWithDataByteLength(4, none); },
         "Owned data producer must not be nil"},
        {"source without source", [&] { TMBSourceDataProducer::dataProducerWithDataByteLength(4); }, "Initializer not allowed"},
        {"owner without owner", [&] { TMBOwnerDataProducer::dataProducerWithDataByteLength(4, TMBValue(1)); }, "Initializer not allowed"},
        {"owning without owned", [&] { TMBOwningDataProducer::dataProducerWithDataByteLength(4); }, "Initializer not allowed"},
        {"owning given an owner", [&] { TMBOwningDataProducer::dataProducerWithDataByteLength(4, &owner); }, "Initializer not allowed"},
        {"owning given an owner and offset", [&] { TMBOwningDataProducer::dataProducerWithDataByteLength(4, &owner, uint64_t(1)); },
         "Initializer not allowed"},
        {"digest without owned", [&] { TMBDigestDataProducer::dataProducerWithDataByteLength(4); }, "Initializer not allowed"},
        {"digest given an owner", [&] { TMBDigestDataProducer::dataProducerWithDataByteLength(4, &owner); }, "Initializer not allowed"},
        {"digest given an owner and offset", [&] { TMBDigestDataProducer::dataProducerWithDataByteLength(4, &owner, uint64_t(1)); },
         "Initializer not allowed"},
        {"digest with owned offset", [&] { TMBDigestDataProducer::dataProducerWithDataByteLength(4, owned, 1); },
         "Initializer not allowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailure(c.create, c.message);
    }
}

TEST(TMBSourceDataProducer, DeliversTheSourceBytesThenZerosWithoutAskingPastTheSourceEnd) {
    Bytes data = patternBytes(100);
    MemorySource source(data);
    TMBRef<TMBSourceDataProducer> producer = TMBSourceDataProducer::dataProducerWithDataByteLength(150, &source);
    EXPECT_EQ(producer->dataProductionSource(), &source);
    bool ok = false;
    // Of the 60 bytes from offset 80, the source holds 20 and the other 40 must be zeros.
    Bytes produced = produce(*producer, 60, 80, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(produced, concat(Bytes(data.begin() + 80, data.end()), Bytes(40, 0)));
    EXPECT_EQ(produce(*producer, 30, 120, &ok), Bytes(30, 0));
    ASSERT_TRUE(ok);
    // One entry for two requests: the first was cut to the 20 bytes the source has, and the one at
    // 120 lay wholly past its end, so the source was not asked.
    EXPECT_EQ(source.requests, (std::vector<std::pair<uint64_t, uint64_t>>{{80, 20}}));

    // A producer shorter than its source stops at its own length.
    TMBRef<TMBSourceDataProducer> shorter = TMBSourceDataProducer::dataProducerWithDataByteLength(50, &source);
    EXPECT_EQ(produce(*shorter, 50, 0, &ok), Bytes(data.begin(), data.begin() + 50));
    // The source has a byte at 50, but the producer's own length of 50 decides, and the request is
    // refused.
    EXPECT_FALSE(shorter->produceDataInBuffer(produced.data(), 1, 50));

    // Refusal by the source reaches the caller as false and is not covered up with zeros.
    source.fail = true;
    EXPECT_FALSE(producer->produceDataInBuffer(produced.data(), 10, 0));
}

TEST(TMBSourceDataProducer, SplitsRequestsOfTwoGibibytesOrMoreIntoChunksTheSourceCanTake) {
    const uint64_t chunk = TMBSourceDataProducer::maximumChunkLength;
    // Two full chunks and a remainder of 5, so the split has to produce a short last piece as
    // well. The source interface takes a 32-bit length, while the producer's is 64-bit.
    const uint64_t length = 2 * chunk + 5;
    // Address space only: the recording source never touches the buffer.
    void* buffer = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (buffer == MAP_FAILED) GTEST_SKIP() << "cannot reserve " << length << " bytes of address space";
    // The source is 100 bytes longer than the request because reading starts at offset 100. The
    // request thus ends exactly at the source's end, and no zero fill has to write into the huge
    // mapping.
    RecordingSource source(length + 100);
    TMBRef<TMBSourceDataProducer> producer = TMBSourceDataProducer::dataProducerWithDataByteLength(length + 100, &source);
    EXPECT_TRUE(producer->produceDataInBuffer(buffer, length, 100));
    ::munmap(buffer, length);
    // Each chunk must continue where the one before ended, with the starting offset of 100 carried
    // through all three.
    EXPECT_EQ(source.requests,
              (std::vector<std::pair<uint64_t, uint64_t>>{{100, chunk}, {100 + chunk, chunk}, {100 + 2 * chunk, 5}}));
}

TEST(TMBOwnerDataProducer, AssemblesFragmentsAndReadsSelfServedHolesAsZeros) {
    // Different seeds make the two fragments distinguishable, so swapped or misplaced fragments
    // fail the comparison.
    Bytes first = patternBytes(30, 3), second = patternBytes(40, 9);
    MemorySource firstSource(first), secondSource(second);
    TMBRef<TMBDataProducer> firstProducer = TMBSourceDataProducer::dataProducerWithDataByteLength(30, &firstSource);
    TMBRef<TMBDataProducer> secondProducer = TMBSourceDataProducer::dataProducerWithDataByteLength(40, &secondSource);
    // Owner range: [0,30) first, [30,50) hole served by the asking producer, [50,90) second.
    TableOwner owner(90, {{0, 30, firstProducer}, {30, 20, nullptr}, {50, 40, secondProducer}});
    TMBRef<TMBOwnerDataProducer> producer = TMBOwnerDataProducer::dataProducerWithDataByteLength(100, &owner);
    EXPECT_EQ(producer->dataByteOffset(), 0u);
    bool ok = false;
    // One request crosses every boundary: 30 bytes of the first fragment, 20 of the hole, 40 of
    // the second, then 10 past the owner's length of 90, where the table has no fragment. For the
    // hole the owner returns the asking producer itself, which has to give zeros instead of asking
    // the owner again.
    Bytes produced = produce(*producer, 100, 0, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(produced, concat(concat(concat(first, Bytes(20, 0)), second), Bytes(10, 0)));

    // A producer placed at owner offset 25 sees the owner's bytes from there.
    TMBRef<TMBOwnerDataProducer> placed = TMBOwnerDataProducer::dataProducerWithDataByteLength(40, &owner, uint64_t(25));
    // Producer offset 0 is owner offset 25, so 10 bytes cover the last 5 of the first fragment and
    // the first 5 of the hole.
    EXPECT_EQ(produce(*placed, 10, 0, &ok), concat(Bytes(first.begin() + 25, first.end()), Bytes(5, 0)));
    // 25 + 25 is owner offset 50, the start of the second fragment.
    EXPECT_EQ(produce(*placed, 15, 25, &ok), Bytes(second.begin(), second.begin() + 15));
    ASSERT_TRUE(ok);
}

TEST(TMBOwnerDataProducer, FailsWhenTheOwnerOrAFragmentFails) {
    Bytes data = patternBytes(30);
    MemorySource source(data);
    TMBRef<TMBDataProducer> fragment = TMBSourceDataProducer::dataProducerWithDataByteLength(30, &source);
    TableOwner owner(60, {{0, 30, fragment}});
    TMBRef<TMBOwnerDataProducer> producer = TMBOwnerDataProducer::dataProducerWithDataByteLength(60, &owner);
    Bytes buffer(60);
    // Bytes 25 to 29 can be served, yet the whole request fails because the rest cannot.
    EXPECT_FALSE(producer->produceDataInBuffer(buffer.data(), 10, 25));  // no fragment at 30
    source.fail = true;
    EXPECT_FALSE(producer->produceDataInBuffer(buffer.data(), 10, 0));
    // An owner that contradicts itself raises an exception instead of returning false. The source
    // is still set to fail, so the exception also shows that the fragment's range is checked
    // before its bytes are read.
    owner.misplaceFragments = true;
    expectFailure([&] { producer->produceDataInBuffer(buffer.data(), 10, 0); }, "No data producer fragment containing byte offset");
}

TEST(TMBOwningDataProducer, DeliversTheOwnedBytesUpToTheShorterLengthThenZeros) {
    Bytes data = patternBytes(64);
    MemorySource source(data);
    TMBRef<TMBDataProducer> owned = TMBSourceDataProducer::dataProducerWithDataByteLength(64, &source);
    bool ok = false;
    TMBRef<TMBOwningDataProducer> longer = TMBOwningDataProducer::dataProducerWithDataByteLength(80, owned);
    EXPECT_EQ(longer->ownedDataProducer(), owned);
    // The producer acts as its own owner, so its reads run through the same fragment lookup that
    // an outside owner would answer.
    EXPECT_EQ(longer->dataProductionOwner(), longer.get());
    // 64 owned bytes, then 16 zeros to fill the length of 80.
    EXPECT_EQ(produce(*longer, 80, 0, &ok), concat(data, Bytes(16, 0)));
    EXPECT_TRUE(ok);
    TMBRef<TMBOwningDataProducer> shorter = TMBOwningDataProducer::dataProducerWithDataByteLength(40, owned);
    EXPECT_EQ(produce(*shorter, 40, 0, &ok), Bytes(data.begin(), data.begin() + 40));
    EXPECT_TRUE(ok);
    // Refused although the owned producer has 64 bytes, since this one ends at 40.
    EXPECT_FALSE(shorter->produceDataInBuffer(data.data(), 1, 40));
    // The owned offset of 16 leaves 48 bytes to deliver, and the last 16 of the 64 are zeros.
    TMBRef<TMBOwningDataProducer> shifted = TMBOwningDataProducer::dataProducerWithDataByteLength(64, owned, 16);
    EXPECT_EQ(produce(*shifted, 64, 0, &ok), concat(Bytes(data.begin() + 16, data.end()), Bytes(16, 0)));
    EXPECT_TRUE(ok);
}

TEST(TMBOwningDataProducer, AnswersOnlyItselfAsOwnerAndReleasesItsOwnedProducer) {
    MemorySource source(patternBytes(10));
    TMBRef<ReleaseCountingProducer> owned(new ReleaseCountingProducer(10, &source));
    TMBRef<TMBOwningDataProducer> producer = TMBOwningDataProducer::dataProducerWithDataByteLength(10, owned);
    TMBRef<TMBDataProducer> stranger = TMBDataProducer::dataProducerWithDataByteLength(10);
    // Starting both at 99 proves that the call below writes them, as neither expected value is 99.
    uint64_t start = 99, length = 99;
    // Offset 9 is the last one inside the owned 10 bytes. The answer describes the whole owned
    // producer, start 0 and length 10, not the part from the offset on. Offset 10, tried further
    // down, raises an exception.
    EXPECT_EQ(producer->fragmentContainingByteOffset(9, &start, &length, producer.get()), TMBRef<TMBDataProducer>(owned));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(producer->dataByteLengthWithDataProducer(producer.get()), 10u);
    // An asker other than the producer itself is refused, even with a matching length and a valid
    // offset.
    expectFailure([&] { producer->fragmentContainingByteOffset(0, &start, &length, stranger.get()); },
                  "Wrong owner for owning data producer");
    expectFailure([&] { producer->dataByteLengthWithDataProducer(stranger.get()); }, "Wrong owner for owning data producer");
    expectFailure([&] { producer->fragmentContainingByteOffset(10, &start, &length, producer.get()); },
                  "Owned data producer byte offset out of range");
    // Release is passed down to the owned producer, exactly once.
    producer->releaseDataProducer();
    EXPECT_EQ(owned->releases, 1);
}

TEST(TMBDigestDataProducer, SequentialReadingGivesTheSha1OfTheData) {
    MemorySource source(Bytes(1000000, 'a'));
    TMBRef<TMBDataProducer> owned = TMBSourceDataProducer::dataProducerWithDataByteLength(1000000, &source);
    TMBRef<TMBDigestDataProducer> producer = TMBDigestDataProducer::dataProducerWithDataByteLength(1000000, owned);
    // Before anything is read the digest is already valid and equals that of empty input.
    EXPECT_EQ(volumeDigest(*producer), sha1OfEmpty);
    // A million is not a multiple of 61440: sixteen full requests cover 983040 bytes and the
    // seventeenth takes the remaining 16960. The hash state therefore has to carry over between
    // requests, and the last one must count its shorter length.
    Bytes buffer(61440);
    for (uint64_t offset = 0; offset < 1000000; offset += buffer.size()) {
        uint64_t length = std::min<uint64_t>(buffer.size(), 1000000 - offset);
        ASSERT_TRUE(producer->produceDataInBuffer(buffer.data(), length, offset));
        EXPECT_EQ(producer->sha1ByteOffset(), offset + length);
    }
    EXPECT_EQ(volumeDigest(*producer), sha1OfMillionA);
    EXPECT_EQ(volumeDigest(*producer), sha1OfMillionA);  // reading the digest does not disturb it
}

TEST(TMBDigestDataProducer, AnyGapRepeatOrZeroFillPastTheOwnedEndInvalidatesTheDigest) {
    Bytes data = patternBytes(100);
    MemorySource source(data);
    TMBRef<TMBDataProducer> owned = TMBSourceDataProducer::dataProducerWithDataByteLength(100, &source);
    // The digest expects each request to start where the last one ended. In the gap case 50
    // arrives where 40 was due. In the repeat case the final request does continue from 40, but
    // the digest has been invalid since the second request and does not recover. In the last case
    // 100 owned bytes are followed by 20 filled-in zeros, which also spoil it.
    struct Case {
        const char* name;
        uint64_t digestLength;
        std::vector<std::pair<uint64_t, uint64_t>> requests;  // (offset, length)
    } cases[] = {
        {"gap", 100, {{0, 40}, {50, 50}}},
        {"repeat", 100, {{0, 40}, {0, 40}, {40, 60}}},
        {"out of order", 100, {{40, 60}, {0, 40}}},
        {"not from zero", 100, {{10, 90}}},
        {"past the owned end", 120, {{0, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMBRef<TMBDigestDataProducer> producer = TMBDigestDataProducer::dataProducerWithDataByteLength(c.digestLength, owned);
        Bytes buffer(c.digestLength);
        // The requests themselves must succeed: losing the digest does not stop the data from
        // being delivered.
        for (auto [offset, length] : c.requests) EXPECT_TRUE(producer->produceDataInBuffer(buffer.data(), length, offset));
        EXPECT_EQ(producer->sha1ByteOffset(), TMBDigestDataProducer::invalidByteOffset);
        EXPECT_EQ(volumeDigest(*producer), "invalid");
    }
    // A failed request feeds nothing.
    TMBRef<TMBDigestDataProducer> producer = TMBDigestDataProducer::dataProducerWithDataByteLength(100, owned);
    Bytes buffer(100);
    source.fail = true;
    EXPECT_FALSE(producer->produceDataInBuffer(buffer.data(), 50, 0));
    // The position stays at 0 instead of turning invalid.
    EXPECT_EQ(producer->sha1ByteOffset(), 0u);
}

TEST(TMBDigestDataProducer, FileReadThroughTheChainMatchesItsBytesAndSha1) {
    // A writable array, because mkstemp replaces the X characters in place with the name it chose.
    char path[] = "/tmp/tamber-producer-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    Bytes data(1000000, 'a');
    ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fd);
    {
        // Declared before the producers so that it is destroyed after them, as the source producer
        // refers to it by plain pointer. The scope also closes the descriptor before the path is
        // unlinked.
        FileSource file(path);
        TMBRef<TMBDataProducer> source = TMBSourceDataProducer::dataProducerWithDataByteLength(data.size(), &file);
        TMBRef<TMBDataProducer> owning = TMBOwningDataProducer::dataProducerWithDataByteLength(data.size(), source);
        TMBRef<TMBDigestDataProducer> digest = TMBDigestDataProducer::dataProducerWithDataByteLength(data.size(), owning);
        Bytes read, buffer(61440);
        for (uint64_t offset = 0; offset < data.size(); offset += buffer.size()) {
            uint64_t length = std::min<uint64_t>(buffer.size(), data.size() - offset);
            ASSERT_TRUE(digest->produceDataInBuffer(buffer.data(), length, offset));
            // Appends just the bytes of this request. The last one is shorter than the buffer,
            // whose tail still holds data from the request before.
            read.insert(read.end(), buffer.begin(), buffer.begin() + static_cast<long>(length));
        }
        EXPECT_EQ(read, data);
        EXPECT_EQ(volumeDigest(*digest), sha1OfMillionA);
        digest->releaseDataProducer();
    }
    ::unlink(path);
}

TEST(TMBDataProducer, DiscRecordingCallbackCutsAtTheEndAndAnswersTheCount) {
    Bytes data = patternBytes(100);
    MemorySource source(data);
    TMBRef<TMBSourceDataProducer> producer = TMBSourceDataProducer::dataProducerWithDataByteLength(100, &source);
    Bytes buffer(64, 0xAA);
    EXPECT_EQ(producer->produceDataForTrack(buffer.data(), 64, 0, 2048, 0), 64u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), Bytes(data.begin(), data.begin() + 64));
    // Where produceDataInBuffer would refuse 64 bytes at offset 90 of 100, this call shortens the
    // request to the 10 that exist and returns that count.
    EXPECT_EQ(producer->produceDataForTrack(buffer.data(), 64, 90, 2048, 0), 10u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), Bytes(data.begin() + 90, data.end()));
    EXPECT_EQ(producer->produceDataForTrack(buffer.data(), 64, 100, 2048, 0), 0u);
    EXPECT_EQ(producer->produceDataForTrack(buffer.data(), 0, 10, 2048, 0), 0u);
    source.fail = true;
    // A failing source also answers 0, so the count alone does not tell a failure from the end of
    // the data.
    EXPECT_EQ(producer->produceDataForTrack(buffer.data(), 64, 0, 2048, 0), 0u);
}
