#pragma once
// The extension data block that index, movie object, playlist and clip information files embed:
// a list of entries whose data bytes survive a read and write unchanged (header, addresses and
// padding are regenerated). A block holds at most 255 entries.
#include <cstdint>
#include <span>

#include "TMBError.h"
#include "TMDDataObjectProtocol.h"
#include "TMDExtension.h"
#include "TMDObject.h"

class TMDExtensionSet : public TMDObject, public TMDDataObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDExtensionSet, TMDObject)
public:
    static constexpr std::size_t headerLength = 12;
    static constexpr std::size_t entryLength = 12;
    static constexpr std::size_t maximumEntryCount = 255;

    TMB_ARRAY_PROPERTY(TMDExtension, extensions, Extensions)

    static TMBRef<TMDExtensionSet> extensionSetWithRootObject(const TMBTransactionObject* rootObject);
    // Reads the block that starts at the first byte of `bytes` (which may run on past the block);
    // null with an error naming the problem when a length, count or address leaves the bytes.
    static TMBRef<TMDExtensionSet> extensionSetWithBytes(std::span<const uint8_t> bytes,
                                                         const TMBTransactionObject* rootObject, TMBErrorRef* error = nullptr);
    // The block a file names by its start address (0: none). False with an error when it is invalid.
    static bool readFromFileData(std::span<const uint8_t> fileData, uint32_t startAddress,
                                 const TMBTransactionObject* rootObject, TMBRef<TMDExtensionSet>* extensionSet,
                                 TMBErrorRef* error);
    // Appends a set that has entries to a file: pads the file to a multiple of 4, writes that length
    // into the file's start address field and appends the block. Nothing for none or an empty set.
    static bool appendToFileData(const TMBRef<TMDExtensionSet>& extensionSet, TMBByteWriter& fileData,
                                 std::size_t startAddressPosition);

    // Nothing for an empty set; fails for more than 255 entries.
    bool asDataAppendedTo(TMBByteWriter& data) const override;
};
