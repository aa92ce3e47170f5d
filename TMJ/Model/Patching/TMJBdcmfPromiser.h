#pragma once
// Promiser of the description file of a BDCMF delivery: the description as given, with the SHA-1 of
// the delivered disc image written as 40 upper-case hexadecimal digits into its placeholder (the last
// 40 characters of the last run of at least 40 "0" characters). The digest comes from the producer of
// the image once it has produced the whole image in order. Not persistent.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TMBDataProducer.h"
#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBVirtualUDFPromiserProtocol.h"

class TMJBdcmfPromiser : public TMBObject, public TMBVirtualUDFPromiserProtocol {
public:
    using Data = std::shared_ptr<const std::vector<uint8_t>>;
    static constexpr std::size_t digestDigitCount = 40;

    // bdcmfPromiserWithBdcmfData: null when given no data.
    static TMBRef<TMJBdcmfPromiser> bdcmfPromiserWithBdcmfData(Data bdcmfData);

    const Data& originalBdcmfData() const { return originalBdcmfData_; }
    // The description with the digest written in; none until infiltrateDigest succeeded.
    const Data& modifiedBdcmfData() const { return modifiedBdcmfData_; }
    // The producer of the user data (the disc image): a digest producer or a volume data producer that
    // took one over.
    const TMBRef<TMBDataProducer>& uddatDataProducer() const { return uddatDataProducer_; }
    void setUddatDataProducer(TMBRef<TMBDataProducer> producer) { uddatDataProducer_ = std::move(producer); }

    // Writes the user data's digest into the placeholder, once. False when the producer has no digest
    // (not all data produced in order) or the description holds no placeholder.
    bool infiltrateDigest();
    // The SHA-1 of the description with the digest written in, as 40 upper-case hexadecimal digits.
    std::optional<std::string> bdcmfDigest();

    bool produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) override;
    // The description's length.
    uint64_t dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) override;

    std::string className() const override { return "TMJBdcmfPromiser"; }

private:
    explicit TMJBdcmfPromiser(Data bdcmfData) : originalBdcmfData_(std::move(bdcmfData)) {}
    std::optional<std::vector<uint8_t>> userDataDigest() const;
    // Where the placeholder begins: the last 40 of the last run of at least 40 "0" characters.
    static std::optional<std::size_t> placeholderOffset(const std::vector<uint8_t>& data);

    Data originalBdcmfData_;
    Data modifiedBdcmfData_;
    TMBRef<TMBDataProducer> uddatDataProducer_;
};
