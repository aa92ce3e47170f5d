#pragma once
// The content of the AACS files that the replication plant fills in (content revocation list, media
// key blocks): 1 MiB of zeros.
#include "TMJPromiserAACS.h"

class TMJPromiserZeroAACS : public TMJPromiserAACS {
    TMB_TRANSACTION_CLASS(TMJPromiserZeroAACS, TMJPromiserAACS)
public:
    static constexpr uint64_t zeroFileByteLength = 1048576;

    // promiserWithFileType:inVirtualVolume: (inside the volume's open transaction).
    static TMBRef<TMJPromiserZeroAACS> promiserWithFileType(const std::string& fileType, TMBVirtualUDFVolume& volume);
};
