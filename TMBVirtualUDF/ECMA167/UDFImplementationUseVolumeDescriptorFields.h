#pragma once
// Implementation use volume descriptor (ECMA-167 3/10.4) with the logical volume information that
// UDF puts in its implementation use area (UDF 2.2.7).
#include "UDFCharacterSetFields.h"
#include "UDFEntityIdentifierFields.h"

struct UDFImplementationUseVolumeDescriptorFields {
    static constexpr std::size_t length = 512;
    static constexpr UDFNumberField<uint32_t> volumeDescriptorSequenceNumber{16};
    static constexpr UDFByteField implementationIdentifier{20, UDFEntityIdentifierFields::length};  // "*UDF LV Info"
    static constexpr UDFByteField implementationUse{52, 460};
    // The logical volume information inside the implementation use area.
    static constexpr UDFByteField logicalVolumeInformationCharacterSet{52, UDFCharacterSetFields::length};
    static constexpr UDFByteField logicalVolumeIdentifier{116, 128};  // d-string
    static constexpr UDFByteField logicalVolumeInformation1{244, 36};
    static constexpr UDFByteField logicalVolumeInformation2{280, 36};
    static constexpr UDFByteField logicalVolumeInformation3{316, 36};
    static constexpr UDFByteField informationImplementationIdentifier{352, UDFEntityIdentifierFields::length};
    static constexpr UDFByteField informationImplementationUse{384, 128};
};
