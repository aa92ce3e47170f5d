#pragma once
// Promiser of the 40-character digest file of a BDCMF description: the SHA-1 of the description (with
// the image digest written in) as upper-case hexadecimal digits, computed once on the first request.
// Not persistent.
#include <string>

#include "TMJBdcmfPromiser.h"

class TMJBdcmfDigestPromiser : public TMBObject, public TMBVirtualUDFPromiserProtocol {
public:
    // bdcmfDigestPromiserWithBdcmfPromiser: null when given no promiser.
    static TMBRef<TMJBdcmfDigestPromiser> bdcmfDigestPromiserWithBdcmfPromiser(TMBRef<TMJBdcmfPromiser> bdcmfPromiser);

    // The description's promiser until the digest is computed, then none.
    const TMBRef<TMJBdcmfPromiser>& bdcmfPromiser() const { return bdcmfPromiser_; }
    // Empty until computed.
    const std::string& digestDigits() const { return digestDigits_; }

    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) override;
    // 40.
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) override;

    std::string className() const override { return "TMJBdcmfDigestPromiser"; }

private:
    explicit TMJBdcmfDigestPromiser(TMBRef<TMJBdcmfPromiser> bdcmfPromiser) : bdcmfPromiser_(std::move(bdcmfPromiser)) {}

    TMBRef<TMJBdcmfPromiser> bdcmfPromiser_;
    std::string digestDigits_;
};
