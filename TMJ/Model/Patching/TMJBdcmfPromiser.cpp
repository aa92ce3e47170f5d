/*
 * Writes the image's digest into a copy of the description on the first read or digest request,
 * and serves that copy from then on. Both paths go through infiltrateDigest, which takes the
 * digest from the attached producer, finds the placeholder and keeps the patched copy. The
 * producer must therefore be set and have finished the image before the description is read. The
 * length can be asked earlier, since the digits replace the same number of characters.
 */
#include "TMJBdcmfPromiser.h"

#include <openssl/evp.h>

#include <cstring>

#include "TMBDigestDataProducer.h"
#include "TMBVirtualUDFVolumeDataProducer.h"

namespace {
constexpr std::size_t sha1Length = 20;
constexpr uint8_t placeholderCharacter = '0';

// Two upper-case hexadecimal digits per byte, first byte first.
std::string upperHexDigits(const uint8_t* bytes, std::size_t length) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}
}  // namespace

TMBRef<TMJBdcmfPromiser> TMJBdcmfPromiser::bdcmfPromiserWithBdcmfData(Data bdcmfData) {
    return bdcmfData ? TMBRef<TMJBdcmfPromiser>(new TMJBdcmfPromiser(std::move(bdcmfData))) : nullptr;
}

std::optional<std::vector<uint8_t>> TMJBdcmfPromiser::userDataDigest() const {
    std::vector<uint8_t> digest(sha1Length);
    // With no producer set, both casts give null and the method ends without a digest.
    if (auto* digestProducer = dynamic_cast<TMBDigestDataProducer*>(uddatDataProducer_.get())) {
        if (digestProducer->getVolumeDigest(std::span<uint8_t, sha1Length>(digest.data(), sha1Length))) return digest;
    } else if (auto* volumeProducer = dynamic_cast<TMBVirtualUDFVolumeDataProducer*>(uddatDataProducer_.get())) {
        if (volumeProducer->getVolumeDigest(std::span<uint8_t, sha1Length>(digest.data(), sha1Length))) return digest;
    }
    return std::nullopt;
}

std::optional<std::size_t> TMJBdcmfPromiser::placeholderOffset(const std::vector<uint8_t>& data) {
    std::size_t run = 0;
    // Going backwards makes the first full run the last one in the data. With 50 zeros at offsets
    // 100 to 149, the count reaches 40 at offset 110, which is the answer.
    for (std::size_t i = data.size(); i > 0; --i) {
        run = data[i - 1] == placeholderCharacter ? run + 1 : 0;
        if (run == digestDigitCount) return i - 1;
    }
    return std::nullopt;
}

bool TMJBdcmfPromiser::infiltrateDigest() {
    if (modifiedBdcmfData_) return true;
    const std::optional<std::vector<uint8_t>> digest = userDataDigest();
    if (!digest) return false;
    // The shared original stays untouched, and a failure below leaves modifiedBdcmfData_ null, so
    // the next call starts over.
    auto modified = std::make_shared<std::vector<uint8_t>>(*originalBdcmfData_);
    const std::optional<std::size_t> offset = placeholderOffset(*modified);
    if (!offset) return false;
    const std::string digits = upperHexDigits(digest->data(), digest->size());
    std::memcpy(modified->data() + *offset, digits.data(), digestDigitCount);
    modifiedBdcmfData_ = std::move(modified);
    return true;
}

std::optional<std::string> TMJBdcmfPromiser::bdcmfDigest() {
    if (!infiltrateDigest()) return std::nullopt;
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(modifiedBdcmfData_->data(), modifiedBdcmfData_->size(), digest, &length, EVP_sha1(), nullptr) != 1 ||
        length != sha1Length)
        return std::nullopt;
    return upperHexDigits(digest, sha1Length);
}

bool TMJBdcmfPromiser::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer*) {
    if (!infiltrateDigest()) return false;
    const uint64_t available = modifiedBdcmfData_->size();
    if (length == 0 || offset > available || length > available - offset) return false;
    std::memcpy(buffer, modifiedBdcmfData_->data() + offset, length);
    return true;
}

uint64_t TMJBdcmfPromiser::dataByteLengthWithDataProducer(TMBDataProducer*) { return originalBdcmfData_->size(); }
