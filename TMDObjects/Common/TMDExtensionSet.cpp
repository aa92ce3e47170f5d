/*
 * Reads and writes the extension data block: a 12-byte header, a table of 12-byte entries, then
 * the data the entries point to. Reading checks the block length, then the table, then each
 * entry's range before making its object. Writing builds the block in its own buffer and appends
 * it only once complete. Entry addresses count from the block's first byte, not from the file's.
 */
#include "TMDExtensionSet.h"

#include "TMBByteReader.h"
#include "TMBFormat.h"
#include "TMBShared.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDExtensionSet)

TMBRef<TMDExtensionSet> TMDExtensionSet::extensionSetWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDExtensionSet>(rootObject);
}

TMBRef<TMDExtensionSet> TMDExtensionSet::extensionSetWithBytes(std::span<const uint8_t> bytes,
                                                               const TMBTransactionObject* rootObject,
                                                               TMBErrorRef* error) {
    TMBByteReader header(bytes);
    const uint32_t lengthAfterField = header.u32be();
    if (!header.ok()) {
        TMBShared::returnError(error, "the extension data block is cut short");
        return nullptr;
    }
    TMBRef<TMDExtensionSet> extensionSet = extensionSetWithRootObject(rootObject);
    // A zero length is a valid block without entries, so the empty set is returned rather than an
    // error.
    if (lengthAfterField == 0) return extensionSet;
    // The length field does not count its own 4 bytes. The sum is 64-bit because a length of
    // 0xFFFFFFFF would wrap to 3 in 32 bits.
    const uint64_t blockLength = uint64_t(lengthAfterField) + 4;
    if (blockLength > bytes.size() || blockLength < headerLength) {
        TMBShared::returnError(error, TMBFormat("the extension data block length %u leaves the file", lengthAfterField));
        return nullptr;
    }
    TMBByteReader block(bytes.first(blockLength));
    // The entry count is the last byte of the 12-byte header.
    block.seek(11);
    const std::size_t count = block.u8();
    // Two entries, for example, need 12 + 2 * 12 = 36 bytes.
    if (headerLength + count * entryLength > blockLength) {
        TMBShared::returnError(error, TMBFormat("the extension data block's %zu entries do not fit its length", count));
        return nullptr;
    }
    block.seek(headerLength);
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t id1 = block.u16be();
        const uint32_t id2 = block.u16be();
        const uint64_t start = block.u32be();
        const uint64_t length = block.u32be();
        // Both values come from 32-bit fields but are held in 64 bits, so their sum cannot wrap
        // past this check.
        if (start + length > blockLength) {
            TMBShared::returnError(error, TMBFormat("extension data entry %zu lies outside its block", i));
            return nullptr;
        }
        auto data = bytes.subspan(start, length);
        extensionSet->insertObjectInExtensionsAtIndex(TMDExtension::extensionWithId1(id1, id2, data, rootObject), i);
    }
    return extensionSet;
}

bool TMDExtensionSet::readFromFileData(std::span<const uint8_t> fileData, uint32_t startAddress,
                                       const TMBTransactionObject* rootObject, TMBRef<TMDExtensionSet>* extensionSet,
                                       TMBErrorRef* error) {
    *extensionSet = nullptr;
    // Address 0 means no block, which succeeds with a null set; callers tell it from failure by
    // the result.
    if (startAddress == 0) return true;
    if (startAddress >= fileData.size())
        return TMBShared::returnError(error, TMBFormat("the extension data start address %u leaves the file", startAddress));
    *extensionSet = extensionSetWithBytes(fileData.subspan(startAddress), rootObject, error);
    return *extensionSet != nullptr;
}

bool TMDExtensionSet::appendToFileData(const TMBRef<TMDExtensionSet>& extensionSet, TMBByteWriter& fileData,
                                       std::size_t startAddressPosition) {
    if (!extensionSet || extensionSet->countOfExtensions() == 0) return true;
    // Padding must come before the size is taken, as that size becomes the block's address.
    fileData.align(4);
    const std::size_t startAddress = fileData.size();
    if (!extensionSet->asDataAppendedTo(fileData)) return false;
    fileData.patchU32be(startAddressPosition, static_cast<uint32_t>(startAddress));
    return true;
}

bool TMDExtensionSet::asDataAppendedTo(TMBByteWriter& data) const {
    const std::size_t count = countOfExtensions();
    if (count == 0) return true;
    if (count > maximumEntryCount) return false;
    // A separate buffer makes block.size() a block-relative address and leaves the caller's data
    // unchanged on failure.
    TMBByteWriter block;
    auto length = block.lengthBlock(TMBByteWriter::LengthWidth::Bits32);
    block.u32be(static_cast<uint32_t>(headerLength + entryLength * count));
    block.zeros(3);
    block.u8(static_cast<uint8_t>(count));
    // Reserves the whole table first, so the data lands behind it and each entry can be patched
    // once its address is known.
    block.zeros(entryLength * count);
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMDExtension> extension = objectInExtensionsAtIndex(i);
        const TMBValue::Bytes extensionData = extension->extensionData();
        const std::size_t entry = headerLength + entryLength * i;
        block.patchU16be(entry, static_cast<uint16_t>(extension->id1()));
        block.patchU16be(entry + 2, static_cast<uint16_t>(extension->id2()));
        block.patchU32be(entry + 4, static_cast<uint32_t>(block.size()));
        block.patchU32be(entry + 8, static_cast<uint32_t>(extensionData.size()));
        block.append(extensionData);
        // Padding is not part of the recorded length. With two entries and 5 bytes of data in the
        // first, that data starts at 36 and ends at 41, and the second starts at 44.
        block.align(4);
    }
    if (!length.close()) return false;
    data.append(block.bytes());
    return true;
}
