#pragma once
// The "*UDF FreeEASpace" implementation-use attribute: header checksum and the free space left in
// the extended attribute area.
#include "ImplementationAttribute.h"

class FreeSpace : public ImplementationAttribute {
public:
    // Attribute ID 1, 4 bytes of implementation use (checksum and a free space of 0), length 52.
    FreeSpace(std::string identifier, uint16_t revision);

    std::vector<uint8_t> implementationAttribute() const override;
    std::string className() const override { return "FreeSpace"; }

    uint16_t freeSpace = 0;

private:
    friend class ImplementationAttribute;
    FreeSpace() = default;
    void readRecord(std::span<const uint8_t> record) override;
};
