#pragma once
// An owning producer that feeds every byte it delivers into a SHA-1 digest. The digest is the SHA-1 of
// the produced data when the consumer read it strictly in order from offset 0 without gaps or repeats;
// any other request makes it invalid for good.
#include <memory>
#include <span>

#include "TMBOwningDataProducer.h"

struct evp_md_ctx_st;

class TMBDigestDataProducer : public TMBOwningDataProducer {
public:
    static constexpr uint64_t invalidByteOffset = ~uint64_t(0);
    static constexpr std::size_t digestLength = 20;

    static TMBRef<TMBDigestDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                        TMBRef<TMBDataProducer> ownedDataProducer);
    // Refused: the digest covers the owned producer from its first byte, and it is its own owner.
    static TMBRef<TMBDigestDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                        TMBRef<TMBDataProducer> ownedDataProducer,
                                                                        uint64_t ownedByteOffset);
    static TMBRef<TMBDigestDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength);
    static TMBRef<TMBDigestDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                        TMBDataProductionOwnerProtocol* dataProductionOwner,
                                                                        TMBValue context = {});
    static TMBRef<TMBDigestDataProducer> dataProducerWithDataByteLength(uint64_t dataByteLength,
                                                                        TMBDataProductionOwnerProtocol* dataProductionOwner,
                                                                        uint64_t dataByteOffset, TMBValue context = {});
    ~TMBDigestDataProducer() override;

    // How many bytes have been fed to the digest; invalidByteOffset once the digest is invalid.
    uint64_t sha1ByteOffset() const { return sha1ByteOffset_; }

    bool produceDataInBuffer(void* buffer, uint64_t length, uint64_t offset) override;
    void zeroDataInBuffer(void* buffer, uint64_t length) override;
    // Writes the SHA-1 of everything fed so far into the buffer; fails when the digest is invalid.
    bool getVolumeDigest(std::span<uint8_t, digestLength> digest) const;

    std::string className() const override { return "TMBDigestDataProducer"; }

private:
    TMBDigestDataProducer(uint64_t dataByteLength, TMBRef<TMBDataProducer> ownedDataProducer);
    void feedDigest(const void* buffer, uint64_t length, uint64_t offset);

    struct ContextDeleter {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, ContextDeleter> sha1Context_;
    uint64_t sha1ByteOffset_ = 0;
};
