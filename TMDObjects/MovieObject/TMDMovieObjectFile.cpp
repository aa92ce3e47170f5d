/*
 * Converts between the bytes of a movie object file and a list of movie objects, and keeps an
 * object's index equal to its position in that list. Reading takes the header fields by offset,
 * then walks the records in order, since a record's size follows from its own command count.
 * Writing produces the same layout, with lengths and the extension address filled in afterwards.
 * List edits arrive through the insert and remove methods or through the generic list operations,
 * and both routes end in the same renumbering step.
 */
#include "TMDMovieObjectFile.h"

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMDContent.h"
#include "TMDTypeIndicator.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDMovieObjectFile)

namespace {
constexpr uint32_t typeIndicator = TMDTypeIndicator::fromText("MOBJ");
// Header fields, as offsets into the file: the movie objects block starts with its length.
constexpr std::size_t extensionStartField = 8;
constexpr std::size_t blockLengthPosition = 40;
constexpr std::size_t movieObjectCountField = 48;
// Four bytes in front of the count plus the 2-byte count itself: the block's content starts at 44
// and the count ends at 50.
constexpr std::size_t minimumBlockLength = 6;

}

TMBRef<TMDContent> TMDMovieObjectFile::content() const { return primitiveObjectForKey<TMDContent>("content"); }

TMBRef<TMDMovieObjectFile> TMDMovieObjectFile::movieObjectFileWithRootObject(const TMBTransactionObject* rootObject) {
    TMBRef<TMDMovieObjectFile> file = createWithRootObject<TMDMovieObjectFile>(rootObject);
    file->setPrimitiveVersionNumber(version0200);
    return file;
}

TMBRef<TMDMovieObjectFile> TMDMovieObjectFile::movieObjectFileWithData(std::span<const uint8_t> data,
                                                                       const TMBTransactionObject* rootObject,
                                                                       TMBErrorRef* error) {
    TMBRef<TMDMovieObjectFile> file = createWithRootObject<TMDMovieObjectFile>(rootObject);
    if (!file->readFromData(data, error)) return nullptr;
    return file;
}

// The caller must pass at least commandCount * 12 bytes, because subspan does not check its range;
// readFromData makes sure of that first. Command 2, for example, is taken from bytes 24 to 35. The
// masked flag bits turn into true for any nonzero result.
TMBRef<TMDMovieObject> TMDMovieObjectFile::movieObjectWithMovieObjectData(uint8_t flags,
                                                                          std::span<const uint8_t> commandData,
                                                                          std::size_t commandCount,
                                                                          const TMBTransactionObject* rootObject) {
    std::vector<TMDCommandRef> commands;
    commands.reserve(commandCount);
    for (std::size_t i = 0; i < commandCount; ++i)
        commands.push_back(TMDCommand::commandWithBytes(commandData.subspan(i * TMDCommand::byteLength, TMDCommand::byteLength), nullptr));
    return TMDMovieObject::movieObjectWithCommands(commands, flags & TMDMovieObject::willResumeBit,
                                                   flags & TMDMovieObject::cannotCallMenuBit,
                                                   flags & TMDMovieObject::cannotSearchTitlesBit, rootObject);
}

bool TMDMovieObjectFile::readFromData(std::span<const uint8_t> data, TMBErrorRef* error) {
    TMBByteReader reader(data);
    const uint32_t type = reader.u32be();
    const uint32_t version = reader.u32be();
    reader.seek(extensionStartField);
    const uint32_t extensionStart = reader.u32be();
    reader.seek(blockLengthPosition);
    const uint32_t blockLength = reader.u32be();
    reader.seek(movieObjectCountField);
    const std::size_t count = reader.u16be();
    // One check covers the header reads above, and it has to come before any of their values is
    // used.
    if (!reader.ok()) return TMBShared::returnError(error, TMBFormat("the file is %zu bytes long, too short for its header", data.size()));
    if (!TMDTypeIndicator::check(type, typeIndicator, error)) return false;
    if (blockLength < minimumBlockLength)
        return TMBShared::returnError(error, TMBFormat("the movie objects block is %u bytes long, less than 6", blockLength));

    // The first record starts at byte 50, right after the count. A record with 3 commands takes 4
    // + 36 = 40 bytes, so the next one would start at byte 90.
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t flags = reader.u8();
        reader.skip(1);
        const std::size_t commandCount = reader.u16be();
        // The size is checked before the bytes are taken, so a count that is too large ends in an
        // error naming the record.
        if (!reader.ok() || !reader.require(commandCount * TMDCommand::byteLength))
            return TMBShared::returnError(error, TMBFormat("movie object %zu of %zu leaves the file", i, count));
        auto commandData = reader.bytes(commandCount * TMDCommand::byteLength);
        TMBRef<TMDMovieObject> movieObject = movieObjectWithMovieObjectData(flags, commandData, commandCount, this);
        if (!movieObject) return TMBShared::returnError(error, TMBFormat("movie object %zu could not be built", i));
        // The primitive insert below bypasses insertObjectInMovieObjectsAtIndex and its
        // renumbering, so the index is set by hand; appending in file order makes i the final
        // position.
        movieObject->setPrimitiveMovieObjectIndex(static_cast<uint32_t>(i));
        insertPrimitiveObject(TMBValue(movieObject), "movieObjects", i);
    }

    TMBRef<TMDExtensionSet> extensionSet;
    // A local error is used because its text is read on failure, and the caller's error pointer
    // may be null.
    TMBErrorRef extensionError;
    if (!TMDExtensionSet::readFromFileData(data, extensionStart, this, &extensionSet, &extensionError))
        return TMBShared::returnError(error, extensionError->localizedDescription());
    setPrimitiveVersionNumber(version);
    setPrimitiveExtensionSet(extensionSet);
    return true;
}

std::shared_ptr<const TMBValue::Bytes> TMDMovieObjectFile::asFileData() const {
    const std::size_t count = countOfMovieObjects();
    // Larger lists are refused here because the cast to 16 bits further down would silently cut
    // the count.
    if (count > 0xFFFF) return nullptr;
    TMBByteWriter data;
    data.u32be(typeIndicator);
    data.u32be(versionNumber());
    // Type and version fill 8 bytes, so this adds 32 zeros up to the block length at 40.
    data.zeros(blockLengthPosition - data.size());  // extension start address (filled in below), reserved
    {
        // The inner scope ends the length block before the extension set is appended, so the
        // length covers just the count and the records.
        auto block = data.lengthBlock(TMBByteWriter::LengthWidth::Bits32);
        // The length field brings the size to 44, leaving 4 zero bytes before the count. An empty
        // list gives a block length of 6, the smallest that readFromData accepts.
        data.zeros(movieObjectCountField - data.size());
        data.u16be(static_cast<uint16_t>(count));
        for (std::size_t i = 0; i < count; ++i)
            if (!objectInMovieObjectsAtIndex(i)->appendRecordTo(data)) return nullptr;
    }
    // The extension set goes behind the movie objects, and the address field at offset 8, zero
    // until now, can then be filled in.
    if (!TMDExtensionSet::appendToFileData(extensionSet(), data, extensionStartField) || !data.ok()) return nullptr;
    return std::make_shared<const TMBValue::Bytes>(data.take());
}

void TMDMovieObjectFile::setVersionNumber(uint32_t versionNumber) {
    if (versionNumber != version0100 && versionNumber != version0200)
        TMB_FAIL("TMDMovieObjectFile", "setVersionNumber:", "Invalid movie object file version number");
    setPrimitiveVersionNumber(versionNumber);
}

void TMDMovieObjectFile::insertObjectInMovieObjectsAtIndex(const TMBRef<TMDMovieObject>& movieObject, std::size_t index) {
    insertPrimitiveObject(TMBValue(movieObject), "movieObjects", index);
    // Objects behind the new one have moved up: inserting at 1 into a list of three renumbers
    // positions 1, 2 and 3.
    renumberMovieObjectsFromIndex(index);
}

void TMDMovieObjectFile::removeObjectFromMovieObjectsAtIndex(std::size_t index) {
    // The reference is taken before the removal, since afterwards the index would lead to a
    // different object or past the end.
    TMBRef<TMDMovieObject> removed = objectInMovieObjectsAtIndex(index);
    removePrimitiveObjectFromKey("movieObjects", index);
    removed->setPrimitiveMovieObjectIndex(TMBNotFound32);
    // The objects behind the gap have moved down by one. After removing the last object the loop
    // has nothing to do.
    renumberMovieObjectsFromIndex(index);
}

void TMDMovieObjectFile::renumberMovieObjectsFromIndex(std::size_t index) {
    for (std::size_t i = index, count = countOfMovieObjects(); i < count; ++i)
        objectInMovieObjectsAtIndex(i)->setPrimitiveMovieObjectIndex(static_cast<uint32_t>(i));
}

// Generic edits of the movie object list are sent through the numbering method, and other keys
// keep the base behaviour.
void TMDMovieObjectFile::insertListObject(std::string_view key, const TMBValue& object, std::size_t index) {
    if (key != "movieObjects") return TMBTransactionObject::insertListObject(key, object, index);
    insertObjectInMovieObjectsAtIndex(TMBRef<TMDMovieObject>(TMBTransactionCast<TMDMovieObject>(object.objectPointer())), index);
}

void TMDMovieObjectFile::removeListObject(std::string_view key, std::size_t index) {
    if (key != "movieObjects") return TMBTransactionObject::removeListObject(key, index);
    removeObjectFromMovieObjectsAtIndex(index);
}

void TMDMovieObjectFile::replaceListObject(std::string_view key, std::size_t index, const TMBValue& object) {
    if (key != "movieObjects") return TMBTransactionObject::replaceListObject(key, index, object);
    TMBRef<TMDMovieObject> replaced = objectInMovieObjectsAtIndex(index);
    replacePrimitiveObjectInKey(key, index, object);
    // The old object loses its index before the renumbering, not after it. If the same object is
    // put back in its place, the renumbering gives it its index again; in the reverse order it
    // would stay in the list without one.
    replaced->setPrimitiveMovieObjectIndex(TMBNotFound32);
    renumberMovieObjectsFromIndex(index);
}
