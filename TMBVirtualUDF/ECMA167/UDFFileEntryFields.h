#pragma once
// File entry (ECMA-167 4/14.9) and extended file entry (4/14.17; UDF 2.3.6): the ICB tag, owner,
// permissions, lengths, times, extended attribute and stream ICBs, identifiers, then the extended
// attributes (L_EA bytes) and the allocation descriptors (L_AD bytes) behind the header. The two
// kinds agree up to the information length and differ behind it, so those fields come per kind
// (0: not recorded by that kind).
#include "UDFAllocationDescriptorFields.h"
#include "UDFEntityIdentifierFields.h"
#include "UDFTimeStampFields.h"

struct UDFICBTagFields {
    static constexpr std::size_t length = 20;
    static constexpr UDFNumberField<uint32_t> priorRecordedNumberOfDirectEntries{0};
    static constexpr UDFNumberField<uint16_t> strategyType{4};
    static constexpr UDFNumberField<uint8_t> strategyParameter1{6};
    static constexpr UDFNumberField<uint8_t> strategyParameter2{7};
    static constexpr UDFNumberField<uint16_t> maximumNumberOfEntries{8};
    static constexpr UDFNumberField<uint8_t> fileType{11};
    static constexpr UDFByteField parentICBLocation{12, UDFRecordedAddressFields::length};
    static constexpr UDFNumberField<uint16_t> flags{18};
    // The allocation descriptor kind in the low 3 bits of the flags.
    static constexpr uint16_t allocationTypeMask = 0x07;
};

struct UDFFileEntryFields {
    static constexpr UDFByteField ICBTag{16, UDFICBTagFields::length};
    static constexpr UDFNumberField<uint32_t> priorRecordedNumberOfDirectEntries =
        ICBTag.at(UDFICBTagFields::priorRecordedNumberOfDirectEntries);
    static constexpr UDFNumberField<uint16_t> strategyType = ICBTag.at(UDFICBTagFields::strategyType);
    static constexpr UDFNumberField<uint8_t> strategyParameter1 = ICBTag.at(UDFICBTagFields::strategyParameter1);
    static constexpr UDFNumberField<uint8_t> strategyParameter2 = ICBTag.at(UDFICBTagFields::strategyParameter2);
    static constexpr UDFNumberField<uint16_t> maximumNumberOfEntries = ICBTag.at(UDFICBTagFields::maximumNumberOfEntries);
    static constexpr UDFNumberField<uint8_t> fileType = ICBTag.at(UDFICBTagFields::fileType);
    static constexpr UDFNumberField<uint32_t> parentICBBlock =
        ICBTag.at(UDFICBTagFields::parentICBLocation).at(UDFRecordedAddressFields::logicalBlockNumber);
    static constexpr UDFNumberField<uint16_t> parentICBPartition =
        ICBTag.at(UDFICBTagFields::parentICBLocation).at(UDFRecordedAddressFields::partitionReferenceNumber);
    static constexpr UDFNumberField<uint16_t> ICBTagFlags = ICBTag.at(UDFICBTagFields::flags);
    static constexpr UDFNumberField<uint32_t> uid{36};
    static constexpr UDFNumberField<uint32_t> gid{40};
    static constexpr UDFNumberField<uint32_t> permissions{44};
    static constexpr UDFNumberField<uint16_t> fileLinkCount{48};
    static constexpr UDFNumberField<uint8_t> recordFormat{50};
    static constexpr UDFNumberField<uint8_t> recordDisplayAttributes{51};
    static constexpr UDFNumberField<uint32_t> recordLength{52};
    static constexpr UDFNumberField<uint64_t> informationLength{56};

    // Where the fields behind the information length lie in one kind of entry.
    struct Kind {
        std::size_t headerLength;
        std::size_t objectSize;  // u64
        std::size_t logicalBlocksRecorded;  // u64
        std::size_t accessTime;
        std::size_t modificationTime;
        std::size_t creationTime;
        std::size_t attributeTime;
        std::size_t checkpoint;  // u32
        std::size_t extendedAttributeICB;  // long allocation descriptor
        std::size_t streamDirectoryICB;  // long allocation descriptor
        std::size_t implementationIdentifier;
        std::size_t uniqueID;  // u64
        std::size_t lengthOfExtendedAttributes;  // u32, L_EA
        std::size_t lengthOfAllocationDescriptors;  // u32, L_AD
    };
    static constexpr Kind fileEntry{176, 0, 64, 72, 84, 0, 96, 108, 112, 0, 128, 160, 168, 172};
    static constexpr Kind extendedFileEntry{216, 64, 72, 80, 92, 104, 116, 128, 136, 152, 168, 200, 208, 212};

    // The extended file entry's fields, as the writer fills them.
    static constexpr UDFNumberField<uint64_t> objectSize{extendedFileEntry.objectSize};
    static constexpr UDFNumberField<uint64_t> logicalBlocksRecorded{extendedFileEntry.logicalBlocksRecorded};
    static constexpr UDFByteField accessTime{extendedFileEntry.accessTime, UDFTimeStampFields::length};
    static constexpr UDFByteField modificationTime{extendedFileEntry.modificationTime, UDFTimeStampFields::length};
    static constexpr UDFByteField creationTime{extendedFileEntry.creationTime, UDFTimeStampFields::length};
    static constexpr UDFByteField attributeTime{extendedFileEntry.attributeTime, UDFTimeStampFields::length};
    static constexpr UDFNumberField<uint32_t> checkpoint{extendedFileEntry.checkpoint};
    static constexpr UDFByteField implementationIdentifier{extendedFileEntry.implementationIdentifier,
                                                           UDFEntityIdentifierFields::length};
    static constexpr UDFNumberField<uint64_t> uniqueID{extendedFileEntry.uniqueID};
    static constexpr UDFNumberField<uint32_t> lengthOfExtendedAttributes{extendedFileEntry.lengthOfExtendedAttributes};
    static constexpr UDFNumberField<uint32_t> lengthOfAllocationDescriptors{extendedFileEntry.lengthOfAllocationDescriptors};

    // ICB strategy 4 (4/14.6.2) and the file types (4/14.6.6; UDF 2.3.5.2).
    static constexpr uint16_t strategy4 = 4;
    enum FileType : uint8_t { directoryType = 4, regularFileType = 5, virtualAllocationTableType = 248,
                              realTimeFileType = 249, metadataFileType = 250, metadataMirrorFileType = 251 };
};
