/*
 * Keeps a running SHA-1 of the bytes as they are delivered. A request is first served by the base
 * class and then passed to feedDigest, which accepts bytes only when they start at
 * sha1ByteOffset_, the count fed so far. A feed at a different offset sets that field to
 * invalidByteOffset, and no method here brings it back. getVolumeDigest finishes a copy of the
 * context, so feeding can go on afterwards.
 */
#include "TMBDigestDataProducer.h"

#include <openssl/evp.h>

#include <algorithm>
#include <new>

namespace {
// Bytes handed to the digest in one update.
constexpr uint64_t digestChunkLength = 0x80000000;

// Also resets a context that is already in use. A refusal by the library is reported as an
// allocation failure.
void startDigest(EVP_MD_CTX* context) {
    if (EVP_DigestInit_ex(context, EVP_sha1(), nullptr) != 1) throw std::bad_alloc();
}
}  // namespace

void TMBDigestDataProducer::ContextDeleter::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

TMBDigestDataProducer::TMBDigestDataProducer(uint64_t dataByteLength, TMBRef<TMBDataProducer> ownedDataProducer)
    : TMBOwningDataProducer(dataByteLength, std::move(ownedDataProducer), 0, "TMBDigestDataProducer"),
      sha1Context_(EVP_MD_CTX_new()) {
    // The context is already held by its smart pointer here, so a throw from this body or from
    // startDigest still frees it.
    if (!sha1Context_) throw std::bad_alloc();
    startDigest(sha1Context_.get());
}

TMBDigestDataProducer::~TMBDigestDataProducer() = default;

TMBRef<TMBDigestDataProducer> TMBDigestDataProducer::dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                                    TMBRef<TMBDataProducer> ownedDataProducer) {
    return TMBRef<TMBDigestDataProducer>(new TMBDigestDataProducer(dataByteLength, std::move(ownedDataProducer)));
}

// refuseInitializer throws and is declared noreturn, which is why this overload and the three
// after it return nothing.
TMBRef<TMBDigestDataProducer> TMBDigestDataProducer::dataProducerWithDataByteLength(uint64_t, TMBRef<TMBDataProducer>, uint64_t) {
    refuseInitializer("TMBDigestDataProducer", "dataProducerWithDataByteLength");
}

TMBRef<TMBDigestDataProducer> TMBDigestDataProducer::dataProducerWithDataByteLength(uint64_t) {
    refuseInitializer("TMBDigestDataProducer", "dataProducerWithDataByteLength");
}

TMBRef<TMBDigestDataProducer> TMBDigestDataProducer::dataProducerWithDataByteLength(uint64_t, TMBDataProductionOwnerProtocol*,
                                                                                    TMBValue) {
    refuseInitializer("TMBDigestDataProducer", "dataProducerWithDataByteLength");
}

TMBRef<TMBDigestDataProducer> TMBDigestDataProducer::dataProducerWithDataByteLength(uint64_t, TMBDataProductionOwnerProtocol*,
                                                                                    uint64_t, TMBValue) {
    refuseInitializer("TMBDigestDataProducer", "dataProducerWithDataByteLength");
}

bool TMBDigestDataProducer::produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) {
    // After a failure the buffer's contents are undefined, so they are not fed.
    if (!TMBOwningDataProducer::produceDataInBuffer(buffer, length, offset)) return false;
    feedDigest(buffer, length, offset);
    return true;
}

// Zeros this producer supplies itself (past the owned producer's end) are fed at the running offset, so
// the request's own bytes no longer match it and the digest becomes invalid.
void TMBDigestDataProducer::zeroDataInBuffer(void* buffer, uint64_t length) {
    TMBOwningDataProducer::zeroDataInBuffer(buffer, length);
    feedDigest(buffer, length, sha1ByteOffset_);
}

void TMBDigestDataProducer::feedDigest(const void* buffer, uint64_t length, uint64_t offset) {
    // An empty feed returns before the offset is compared, so it neither counts nor invalidates
    // the digest.
    if (length == 0 || sha1ByteOffset_ == invalidByteOffset) return;
    // After bytes 0 to 4095 the next feed must start at 4096; a repeat from 0 or a jump to 8192
    // ends the digest.
    if (offset != sha1ByteOffset_) {
        sha1ByteOffset_ = invalidByteOffset;
        return;
    }
    if (sha1ByteOffset_ == 0) startDigest(sha1Context_.get());
    auto* bytes = static_cast<const uint8_t*>(buffer);
    for (uint64_t done = 0; done < length;) {
        // A feed of 0x140000000 bytes goes in as two chunks of 0x80000000 and one of 0x40000000.
        uint64_t chunk = std::min(length - done, digestChunkLength);
        EVP_DigestUpdate(sha1Context_.get(), bytes + done, chunk);
        done += chunk;
    }
    sha1ByteOffset_ += length;
}

bool TMBDigestDataProducer::getVolumeDigest(std::span<uint8_t, digestLength> digest) const {
    if (sha1ByteOffset_ == invalidByteOffset) return false;
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> finished(EVP_MD_CTX_new());
    // Finalising ends a context's use for further updates, so the running one is only copied. The
    // result covers what has been fed so far, which can be less than dataByteLength;
    // sha1ByteOffset() tells how much.
    if (!finished || EVP_MD_CTX_copy_ex(finished.get(), sha1Context_.get()) != 1) return false;
    unsigned int written = 0;
    return EVP_DigestFinal_ex(finished.get(), digest.data(), &written) == 1 && written == digestLength;
}
