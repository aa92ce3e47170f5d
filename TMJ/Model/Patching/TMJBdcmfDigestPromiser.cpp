/*
 * Serves the digest digits as the contents of a small virtual file, asking the description's
 * promiser for them on the first read and answering later reads from the kept copy.
 */
#include "TMJBdcmfDigestPromiser.h"

#include <cstring>

TMBRef<TMJBdcmfDigestPromiser> TMJBdcmfDigestPromiser::bdcmfDigestPromiserWithBdcmfPromiser(TMBRef<TMJBdcmfPromiser> bdcmfPromiser) {
    return bdcmfPromiser ? TMBRef<TMJBdcmfDigestPromiser>(new TMJBdcmfDigestPromiser(std::move(bdcmfPromiser))) : nullptr;
}

bool TMJBdcmfDigestPromiser::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer*) {
    if (bdcmfPromiser_) {
        const std::optional<std::string> digits = bdcmfPromiser_->bdcmfDigest();
        // A failed digest leaves the promiser in place, so a later read asks it again.
        if (!digits) return false;
        digestDigits_ = *digits;
        bdcmfPromiser_ = nullptr;
    }
    if (length == 0 || offset > digestDigits_.size() || length > digestDigits_.size() - offset) return false;
    std::memcpy(buffer, digestDigits_.data() + offset, length);
    return true;
}

uint64_t TMJBdcmfDigestPromiser::dataByteLengthWithDataProducer(TMBDataProducer*) { return TMJBdcmfPromiser::digestDigitCount; }
