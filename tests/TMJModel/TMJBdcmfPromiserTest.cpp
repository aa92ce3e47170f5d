// The BDCMF description promisers: the image digest written into the last 40 characters of the last
// run of at least 40 "0" characters, refusals without a digest, a placeholder or a request inside the
// data, and the digest file computed once from the written description.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "TMBDigestDataProducer.h"
#include "TMBSourceDataProducer.h"
#include "TMJBdcmfDigestPromiser.h"
#include "TMJBdcmfPromiser.h"

namespace {
// The user data of the tests: the three bytes "abc", whose SHA-1 is known.
class AbcSource : public TMBDataProductionSourceProtocol {
public:
    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer*) override {
        // The sum is taken in 64 bits because offset is 64 bits wide. A request may end exactly at
        // byte 3, and the copy below relies on this check to keep its pointer within the literal.
        if (offset + length > 3) return false;
        std::memcpy(buffer, "abc" + offset, length);
        return true;
    }
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer*) override { return 3; }
};
constexpr const char* abcDigest = "A9993E364706816ABA3E25717850C26C9CD0D89D";

// The vector is built from the string's iterators, so it holds no terminating null and its size
// equals text.size(), which the length checks depend on.
TMJBdcmfPromiser::Data dataOf(const std::string& text) { return std::make_shared<const std::vector<uint8_t>>(text.begin(), text.end()); }

// Computes the expected digest through OpenSSL directly, so the comparison does not rest on the
// promisers being tested. SHA-1 gives 20 bytes, hence 40 characters.
std::string upperHexSha1(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char pair[3];
        // The width of 2 keeps a leading zero, so a byte of 10 becomes "0A". The third char of the
        // buffer takes the terminating null.
        std::snprintf(pair, sizeof pair, "%02X", digest[i]);
        hex += pair;
    }
    return hex;
}

// A digest producer over "abc"; with `readAll` it has produced all of it in order (so it has its digest).
TMBRef<TMBDigestDataProducer> userData(AbcSource& source, bool readAll) {
    // The source goes in by address and lives on the test's stack, so each test declares it before
    // the promiser that will read from it.
    TMBRef<TMBDigestDataProducer> producer =
        TMBDigestDataProducer::dataProducerWithDataByteLength(3, TMBSourceDataProducer::dataProducerWithDataByteLength(3, &source));
    char bytes[3];
    // Both reads succeed. The second takes bytes 1 and 2 and never byte 0, which leaves the
    // producer without a digest although the request itself was fine.
    if (readAll) EXPECT_TRUE(producer->produceDataInBuffer(bytes, 3, 0));
    else EXPECT_TRUE(producer->produceDataInBuffer(bytes, 2, 1));
    return producer;
}

// The returned bytes mean something only when ok comes back true, so callers check it before
// comparing.
std::string produced(TMBVirtualUDFPromiserProtocol& promiser, uint32_t length, uint64_t offset, bool* ok) {
    std::string bytes(length, '\0');
    *ok = promiser.produceDataInBuffer(bytes.data(), length, offset, nullptr);
    return bytes;
}
}  // namespace

TEST(TMJBdcmfPromiser, TheDigestFillsTheLastFortyOfTheLastRunOfZeros) {
    const std::string zeros40(40, '0'), zeros50(50, '0');
    struct Case {
        const char* name;
        std::string description;
        std::string expected;  // empty: refused
    } cases[] = {
        {"a placeholder of 40", "<digest>" + zeros40 + "</digest>\n", "<digest>" + std::string(abcDigest) + "</digest>\n"},
        {"a run of 50 takes the digest in its last 40", "d=" + zeros50 + ";", "d=" + zeros50.substr(0, 10) + abcDigest + ";"},
        {"the last of two runs", zeros40 + " " + zeros40, zeros40 + " " + abcDigest},
        {"a placeholder at the very end", zeros40, abcDigest},
        {"a run of 39 is no placeholder", "d=" + std::string(39, '0') + ";", ""},
        {"two runs of 20 are no placeholder", std::string(20, '0') + "x" + std::string(20, '0'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AbcSource source;
        TMBRef<TMJBdcmfPromiser> promiser = TMJBdcmfPromiser::bdcmfPromiserWithBdcmfData(dataOf(c.description));
        promiser->setUddatDataProducer(userData(source, true));
        // The length is known before anything is produced and equals the original's, because 40
        // digits replace 40 zeros. In the run of 50, the digest starts at offset 12: two
        // characters of "d=" and ten zeros that stay.
        EXPECT_EQ(promiser->dataByteLengthWithDataProducer(nullptr), c.description.size());
        bool ok = false;
        const std::string bytes = produced(*promiser, static_cast<uint32_t>(c.description.size()), 0, &ok);
        EXPECT_EQ(ok, !c.expected.empty());
        // This call comes after production has already placed the digest, so it also checks that
        // asking again gives the same answer.
        EXPECT_EQ(promiser->infiltrateDigest(), !c.expected.empty());
        if (c.expected.empty()) continue;
        EXPECT_EQ(bytes, c.expected);
        // The digest must go into a copy: the original description keeps its zeros after the
        // patched bytes have been served.
        EXPECT_EQ(std::string(promiser->originalBdcmfData()->begin(), promiser->originalBdcmfData()->end()), c.description);
        EXPECT_EQ(promiser->bdcmfDigest(), upperHexSha1(c.expected));
    }
}

TEST(TMJBdcmfPromiser, RefusesWithoutDataDigestOrAnInsideRequest) {
    EXPECT_FALSE(TMJBdcmfPromiser::bdcmfPromiserWithBdcmfData(nullptr));
    EXPECT_FALSE(TMJBdcmfDigestPromiser::bdcmfDigestPromiserWithBdcmfPromiser(nullptr));
    const std::string description = "x" + std::string(40, '0') + "y";
    AbcSource source;
    // Starts as true so that the refusal below has to come from the call and not from the initial
    // value.
    bool ok = true;

    // No user data producer, then one whose data was not produced in order: no digest.
    TMBRef<TMJBdcmfPromiser> promiser = TMJBdcmfPromiser::bdcmfPromiserWithBdcmfData(dataOf(description));
    produced(*promiser, 4, 0, &ok);
    EXPECT_FALSE(ok);
    promiser->setUddatDataProducer(userData(source, false));
    produced(*promiser, 4, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(promiser->bdcmfDigest());
    EXPECT_FALSE(promiser->modifiedBdcmfData());

    // The same promiser is used on purpose: the earlier refusals must not stick once a producer
    // with a digest is set.
    promiser->setUddatDataProducer(userData(source, true));
    struct Request {
        uint32_t length;
        uint64_t offset;
        bool accepted;
    } requests[] = {{0, 0, false}, {42, 0, true}, {43, 0, false}, {1, 41, true}, {1, 42, false}, {2, 41, false}, {10, 5, true}};
    // The description is 1 + 40 + 1 = 42 bytes, so {1, 41} reads the final "y" while {2, 41} would
    // end at 43 and is refused whole, not shortened. {10, 5} starts at digit 4 of the digest,
    // after the "x", and gives "3E36470681".
    for (const Request& r : requests) {
        const std::string bytes = produced(*promiser, r.length, r.offset, &ok);
        EXPECT_EQ(ok, r.accepted) << r.length << " at " << r.offset;
        if (ok) EXPECT_EQ(bytes, ("x" + std::string(abcDigest) + "y").substr(r.offset, r.length));
    }
}

TEST(TMJBdcmfDigestPromiser, ServesTheDescriptionsDigestComputedOnce) {
    const std::string description = "<bdcmf>" + std::string(40, '0') + "</bdcmf>";
    AbcSource source;
    TMBRef<TMJBdcmfPromiser> bdcmf = TMJBdcmfPromiser::bdcmfPromiserWithBdcmfData(dataOf(description));
    TMBRef<TMJBdcmfDigestPromiser> promiser = TMJBdcmfDigestPromiser::bdcmfDigestPromiserWithBdcmfPromiser(bdcmf);
    // The length is fixed at 40 and can be asked for before any digest exists.
    EXPECT_EQ(promiser->dataByteLengthWithDataProducer(nullptr), 40u);
    bool ok = true;
    // Without the image's digest the request fails and the description's promiser stays.
    produced(*promiser, 40, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(promiser->bdcmfPromiser());

    // Setting the producer on the description's promiser is enough for the retry, since the digest
    // promiser still holds it after the failure.
    bdcmf->setUddatDataProducer(userData(source, true));
    const std::string expected = upperHexSha1("<bdcmf>" + std::string(abcDigest) + "</bdcmf>");
    EXPECT_EQ(produced(*promiser, 40, 0, &ok), expected);
    EXPECT_TRUE(ok);
    // After the first success the description's promiser is released, so later reads can only come
    // from the stored digits.
    EXPECT_FALSE(promiser->bdcmfPromiser());
    EXPECT_EQ(promiser->digestDigits(), expected);
    // Once computed, the digits stay whatever happens to the image's producer.
    bdcmf->setUddatDataProducer(nullptr);
    // 35 + 5 reaches exactly the 40th digit; the request for 6 below would end at 41 and is
    // refused, as is an empty one.
    EXPECT_EQ(produced(*promiser, 5, 35, &ok), expected.substr(35));
    EXPECT_TRUE(ok);
    produced(*promiser, 6, 35, &ok);
    EXPECT_FALSE(ok);
    produced(*promiser, 0, 0, &ok);
    EXPECT_FALSE(ok);
}
