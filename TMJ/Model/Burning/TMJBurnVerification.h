#pragma once
// Verifies a burn: reads the written sectors back in 30-sector chunks and compares their SHA-1 with the
// SHA-1 of the volume as it was handed to the drive. A mismatch names both digests.
#include <array>
#include <cstdint>
#include <string>

#include "TMBError.h"
#include "TMJBurnReadBackProducer.h"

class TMBProgress;

class TMJBurnVerification {
public:
    using Digest = std::array<uint8_t, 20>;

    // False with the error (the cancel error when cancelled) when the bytes read back differ or cannot
    // be read. The progress counts chunks under the action "Verifying “DEVICE”…".
    static bool verifyWrittenBytes(TMJBurnReadBackProducer& readBack, const Digest& expected, const std::string& device,
                                   TMBProgress* progress, TMBErrorRef* error);

    static std::string hexDigest(const Digest& digest);
};
