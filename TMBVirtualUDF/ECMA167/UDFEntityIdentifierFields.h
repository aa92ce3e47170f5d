#pragma once
// Entity identifier, regid (ECMA-167 1/7.4; UDF 2.1.5): flags, an identifier of at most 23 bytes and
// an 8-byte suffix whose form depends on the identifier's use (domain, UDF or implementation).
#include "UDFField.h"

struct UDFEntityIdentifierFields {
    static constexpr std::size_t length = 32;
    static constexpr UDFNumberField<uint8_t> flags{0};
    static constexpr UDFByteField identifier{1, 23};
    static constexpr UDFByteField identifierSuffix{24, 8};

    // Domain identifier suffix (UDF 2.1.5.3).
    static constexpr UDFNumberField<uint16_t> domainUDFRevision{24};
    static constexpr UDFNumberField<uint8_t> domainFlags{26};
    // UDF identifier suffix (UDF 2.1.5.3).
    static constexpr UDFNumberField<uint16_t> udfRevision{24};
    static constexpr UDFNumberField<uint8_t> udfOSClass{26};
    static constexpr UDFNumberField<uint8_t> udfOSIdentifier{27};
    // Implementation identifier suffix (UDF 2.1.5.3).
    static constexpr UDFNumberField<uint8_t> implementationOSClass{24};
    static constexpr UDFNumberField<uint8_t> implementationOSIdentifier{25};
    static constexpr UDFByteField implementationUse{26, 6};

    // Domain flags: hard and soft write protect.
    static constexpr uint8_t hardWriteProtect = 1, softWriteProtect = 2;
};
