/*
 * Gives the offsets and widths of the descriptor's fields, counted from its start, where the
 * 16-byte descriptor tag lies. The fields follow one another without gaps up to the flags, so a
 * wrong width would show as an overlap or a hole before the next offset.
 */
#pragma once
// Primary volume descriptor (ECMA-167 3/10.1; UDF 2.2.2): the volume's identifiers, character sets,
// recording time and the implementation that wrote it.
#include "UDFCharacterSetFields.h"
#include "UDFEntityIdentifierFields.h"
#include "UDFTimeStampFields.h"

struct UDFPrimaryVolumeDescriptorFields {
    static constexpr std::size_t length = 512;
    static constexpr UDFNumberField<uint32_t> volumeDescriptorSequenceNumber{16};
    static constexpr UDFNumberField<uint32_t> primaryVolumeDescriptorNumber{20};
    // Of the 32 bytes, one holds the compression ID and the last the used length, which leaves
    // room for 30 narrow or 15 wide characters.
    static constexpr UDFByteField volumeIdentifier{24, 32};  // d-string
    static constexpr UDFNumberField<uint16_t> volumeSequenceNumber{56};
    static constexpr UDFNumberField<uint16_t> maximumVolumeSequenceNumber{58};
    static constexpr UDFNumberField<uint16_t> interchangeLevel{60};
    static constexpr UDFNumberField<uint16_t> maximumInterchangeLevel{62};
    static constexpr UDFNumberField<uint32_t> characterSetList{64};
    static constexpr UDFNumberField<uint32_t> maximumCharacterSetList{68};
    // d-string; its first 8 characters are a unique value, its first 16 at least are used (UDF 2.2.2.5).
    static constexpr UDFByteField volumeSetIdentifier{72, 128};
    static constexpr UDFByteField descriptorCharacterSet{200, UDFCharacterSetFields::length};
    static constexpr UDFByteField explanatoryCharacterSet{264, UDFCharacterSetFields::length};
    static constexpr UDFByteField volumeAbstract{328, 8};
    static constexpr UDFByteField volumeCopyrightNotice{336, 8};
    static constexpr UDFByteField applicationIdentifier{344, UDFEntityIdentifierFields::length};
    static constexpr UDFByteField recordingDateAndTime{376, UDFTimeStampFields::length};
    static constexpr UDFByteField implementationIdentifier{388, UDFEntityIdentifierFields::length};
    static constexpr UDFByteField implementationUse{420, 64};
    static constexpr UDFNumberField<uint32_t> predecessorVolumeDescriptorSequenceLocation{484};
    static constexpr UDFNumberField<uint16_t> flags{488};
};
