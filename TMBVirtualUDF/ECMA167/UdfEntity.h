#pragma once
// Entity identifier with a UDF suffix (UDF 2.1.5.3): UDF revision, OS class and OS identifier.
#include "ImpEntity.h"

class UdfEntity : public ImpEntity {
public:
    UdfEntity() = default;
    // initFromIdentifier:revision:
    UdfEntity(std::string identifier, uint16_t revision) : ImpEntity(std::move(identifier)), udfRevision(revision) {}
    // Reads 32 bytes of identifier with UDF suffix; fields beyond a shorter record read as zero.
    static UdfEntity initFromUdfRecord(std::span<const uint8_t> record);

    // Writes the 32 bytes: flags, identifier, revision, OS class, OS identifier, 4 reserved bytes. A
    // buffer under 32 bytes is a programming error.
    void udfImplementationIdentifier(std::span<uint8_t> out) const;

    uint16_t udfRevision = 0;
};
