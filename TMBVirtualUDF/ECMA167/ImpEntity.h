#pragma once
// Entity identifier with an implementation suffix (UDF 2.1.5): flags, identifier of at most 23
// bytes, OS class and identifier, and 6 bytes of implementation use.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "UDFEntityIdentifierFields.h"

class UDFFieldWriter;

class ImpEntity {
public:
    static constexpr std::size_t byteLength = UDFEntityIdentifierFields::length;

    ImpEntity() = default;
    // initFromIdentifier: only the identifier is set.
    explicit ImpEntity(std::string identifier) : identifier(std::move(identifier)) {}
    virtual ~ImpEntity() = default;
    // Reads 32 bytes of identifier with implementation suffix; fields beyond a shorter record read
    // as zero.
    static ImpEntity initFromImpRecord(std::span<const uint8_t> record);

    // Writes the 32 bytes: flags, identifier, OS class, OS identifier, implementation use. A buffer
    // under 32 bytes is a programming error.
    void implementationIdentifier(std::span<uint8_t> out) const;

    uint8_t flags = 0;
    std::string identifier;
    uint8_t OSClass = 0;
    uint8_t OSIdentifier = 0;
    std::array<uint8_t, 6> implementationUse{};

protected:
    void writeFlagsAndIdentifier(UDFFieldWriter& fields) const;
    void readFlagsAndIdentifier(std::span<const uint8_t> record);
    // Copies the finished 32 bytes to the caller's buffer.
    static void copyOut(UDFFieldWriter& fields, std::span<uint8_t> out);
};
