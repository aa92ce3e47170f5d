/*
 * Reads the binary title index into an object, keeps its titles numbered and writes it back as
 * bytes. Reading goes through the header, the indexes block with first play, top menu and numbered
 * titles, and then the extension data. TMDTitle parses and writes the single entries, and both
 * directions must use the same order. Edits of the title list, by the named methods or the generic
 * list operations, end in one renumbering pass, while reading gives each title its number
 * directly.
 */
#include "TMDIndexFile.h"

#include <cstring>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMDContent.h"
#include "TMDTypeIndicator.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDIndexFile)

namespace {
constexpr uint32_t typeIndicator = TMDTypeIndicator::fromText("INDX");
constexpr std::size_t titlesStartInIndexes = 30;
// Header fields, as offsets into the file.
constexpr std::size_t extensionStartField = 12;
// A 4-byte length stands here, so the 34 bytes of information run from offset 44 up to 78, which
// is headerLength.
constexpr std::size_t appInfoField = 40;

}

TMBRef<TMDContent> TMDIndexFile::content() const { return primitiveObjectForKey<TMDContent>("content"); }

TMBRef<TMDIndexFile> TMDIndexFile::indexFileWithRootObject(const TMBTransactionObject* rootObject) {
    TMBRef<TMDIndexFile> indexFile = createWithRootObject<TMDIndexFile>(rootObject);
    indexFile->setPrimitiveVersionNumber(version0200);
    indexFile->setPrimitiveAppInfo(TMBValue::Bytes(appInfoLength, 0));
    // The titles go through the public setters because those also assign the special title
    // numbers.
    indexFile->setFirstPlayTitle(TMDTitle::hdmvTitleWithRootObject(rootObject));
    indexFile->setTopMenuTitle(TMDTitle::hdmvTitleWithRootObject(rootObject));
    return indexFile;
}

TMBRef<TMDIndexFile> TMDIndexFile::indexFileWithData(std::span<const uint8_t> data,
                                                     const TMBTransactionObject* rootObject, TMBErrorRef* error) {
    TMBRef<TMDIndexFile> indexFile = createWithRootObject<TMDIndexFile>(rootObject);
    // A failed read can leave the object partly filled, so it is dropped instead of returned.
    if (!indexFile->readFromData(data, error)) return nullptr;
    return indexFile;
}

bool TMDIndexFile::readFromData(std::span<const uint8_t> data, TMBErrorRef* error) {
    TMBByteReader header(data);
    const uint32_t type = header.u32be();
    const uint32_t version = header.u32be();
    const uint32_t indexesStart = header.u32be();
    header.seek(extensionStartField);
    const uint32_t extensionStart = header.u32be();
    header.seek(appInfoField);
    const uint32_t appInfoBlockLength = header.u32be();
    auto appInfoBytes = header.bytes(appInfoLength);
    // The header reads above are only checked here, so none of their values may be used before
    // this line.
    if (!header.ok()) return TMBShared::returnError(error, TMBFormat("the file is %zu bytes long, too short for its header", data.size()));
    if (!TMDTypeIndicator::check(type, typeIndicator, error)) return false;

    TMBByteReader indexes(data);
    if (!indexes.seek(indexesStart) || !indexes.require(4))
        return TMBShared::returnError(error, TMBFormat("the indexes start address %u leaves the file", indexesStart));
    const uint32_t indexesLength = indexes.u32be();
    // The length does not count its own four bytes. The smallest block holds first play, top menu
    // and the 16-bit title count.
    if (indexesLength < indexesFixedLength)
        return TMBShared::returnError(error, TMBFormat("the indexes block is %u bytes long, less than 26", indexesLength));
    if (!indexes.require(indexesFixedLength))
        return TMBShared::returnError(error, "the indexes block leaves the file");
    const auto firstPlayBytes = indexes.bytes(TMDTitle::entryLength);
    const auto topMenuBytes = indexes.bytes(TMDTitle::entryLength);
    TMBErrorRef entryError;
    TMBRef<TMDTitle> firstPlay = TMDTitle::titleWithDataBytes(firstPlayBytes, TMDTitle::firstPlayTitleNumber, this, &entryError);
    if (!firstPlay) return TMBShared::returnError(error, "first play: " + entryError->localizedDescription());
    TMBRef<TMDTitle> topMenu = TMDTitle::titleWithDataBytes(topMenuBytes, TMDTitle::topMenuTitleNumber, this, &entryError);
    if (!topMenu) return TMBShared::returnError(error, "top menu: " + entryError->localizedDescription());
    setPrimitiveFirstPlayTitle(firstPlay);
    setPrimitiveTopMenuTitle(topMenu);

    const std::size_t count = indexes.u16be();
    // Checking the whole table at once means the loop cannot run out of bytes. The count, not the
    // block length, decides how many titles are read.
    if (!indexes.require(count * TMDTitle::entryLength))
        return TMBShared::returnError(error, TMBFormat("the %zu title entries leave the file", count));
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t titleNumber = static_cast<uint32_t>(i + 1);
        TMBRef<TMDTitle> title = TMDTitle::titleWithDataBytes(indexes.bytes(TMDTitle::entryLength), titleNumber, this, &entryError);
        if (!title) return TMBShared::returnError(error, TMBFormat("title %u: %@", titleNumber, entryError->localizedDescription()));
        // Only numbered titles must name a movie object; first play and top menu may go without
        // one.
        if (!title->isBdj() && title->movieObjectIndex() == TMBNotFound32)
            return TMBShared::returnError(error, TMBFormat("title %u names no movie object", titleNumber));
        // The title already carries its number from titleWithDataBytes, so the primitive insert is
        // enough and no renumbering pass is needed.
        insertPrimitiveObject(TMBValue(title), "titles", i);
    }

    TMBRef<TMDExtensionSet> extensionSet;
    TMBErrorRef extensionError;
    // The extension data is found by its start address in the header, not by where the titles
    // ended.
    if (!TMDExtensionSet::readFromFileData(data, extensionStart, this, &extensionSet, &extensionError))
        return TMBShared::returnError(error, extensionError->localizedDescription());
    setPrimitiveExtensionSet(extensionSet);

    // The header read took 34 bytes whatever length was declared, so a different length is refused
    // before those bytes are stored.
    if (appInfoBlockLength != appInfoLength)
        return TMBShared::returnError(error, TMBFormat("the application information is %u bytes long instead of 34", appInfoBlockLength));
    setPrimitiveAppInfo(TMBValue::Bytes(appInfoBytes.begin(), appInfoBytes.end()));
    setPrimitiveVersionNumber(version);
    return true;
}

// Writes the file front to back. The result is null when first play or top menu is not set, or
// when an entry or the extension data cannot be written.
std::shared_ptr<const TMBValue::Bytes> TMDIndexFile::asFileData() const {
    const std::size_t count = countOfTitles();
    TMBByteWriter data;
    data.u32be(typeIndicator);
    data.u32be(versionNumber());
    data.u32be(static_cast<uint32_t>(headerLength));
    // The extension start is written as 0 for now; its offset is handed to appendToFileData at the
    // end. The 24 zeros that follow fill bytes 16 to 39, so the information length lands at offset
    // 40.
    data.u32be(0);
    data.zeros(24);
    data.u32be(static_cast<uint32_t>(appInfoLength));
    TMBValue::Bytes info = appInfo();
    // The block must be exactly 34 bytes, because the indexes start written above is the fixed
    // headerLength.
    info.resize(appInfoLength, 0);
    data.append(info);
    // The length leaves out its own four bytes, matching the reader; without titles it is 26.
    data.u32be(static_cast<uint32_t>(indexesFixedLength + TMDTitle::entryLength * count));

    for (const TMBRef<TMDTitle>& title : {firstPlayTitle(), topMenuTitle()})
        if (!title || !title->appendEntry(data)) return nullptr;
    data.u16be(static_cast<uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i)
        if (!objectInTitlesAtIndex(i)->appendEntry(data)) return nullptr;
    if (!TMDExtensionSet::appendToFileData(extensionSet(), data, extensionStartField)) return nullptr;
    return std::make_shared<const TMBValue::Bytes>(data.take());
}

// Reading a file does not pass through this check: it stores the version it finds with the
// primitive setter.
void TMDIndexFile::setVersionNumber(uint32_t versionNumber) {
    if (versionNumber != version0100 && versionNumber != version0200)
        TMB_FAIL("TMDIndexFile", "setVersionNumber:", "Invalid index file version number");
    setPrimitiveVersionNumber(versionNumber);
}

void TMDIndexFile::setAppInfo(const TMBValue::Bytes& appInfo) {
    if (appInfo.size() != appInfoLength) TMB_FAIL("TMDIndexFile", "setAppInfo:", "Index file app info length must be 34");
    setPrimitiveAppInfo(appInfo);
}

void TMDIndexFile::setFirstPlayTitle(const TMBRef<TMDTitle>& title) {
    setPrimitiveFirstPlayTitle(title);
    // A null title clears the property, which leaves nothing to number.
    if (title) title->setTitleNumberFromIndexFile(TMDTitle::firstPlayTitleNumber);
}

void TMDIndexFile::setTopMenuTitle(const TMBRef<TMDTitle>& title) {
    setPrimitiveTopMenuTitle(title);
    if (title) title->setTitleNumberFromIndexFile(TMDTitle::topMenuTitleNumber);
}

void TMDIndexFile::insertObjectInTitlesAtIndex(const TMBRef<TMDTitle>& title, std::size_t index) {
    insertPrimitiveObject(TMBValue(title), "titles", index);
    // Inserting at index 1 into titles 1, 2, 3 makes the new title 2 and turns the old 2 and 3
    // into 3 and 4.
    renumberTitlesFromIndex(index);
}

void TMDIndexFile::removeObjectFromTitlesAtIndex(std::size_t index) {
    removePrimitiveObjectFromKey("titles", index);
    // The titles behind the gap have moved down one place, so the same index is the first to
    // renumber. After removing the last title the pass does nothing.
    renumberTitlesFromIndex(index);
}

void TMDIndexFile::renumberTitlesFromIndex(std::size_t index) {
    for (std::size_t i = index, count = countOfTitles(); i < count; ++i)
        objectInTitlesAtIndex(i)->setTitleNumberFromIndexFile(static_cast<uint32_t>(i + 1));
}

// Generic edits of the titles are sent through the numbering methods, since the base operation
// would not know about title numbers. Other keys keep the base behaviour.
void TMDIndexFile::insertListObject(std::string_view key, const TMBValue& object, std::size_t index) {
    if (key != "titles") return TMBTransactionObject::insertListObject(key, object, index);
    insertObjectInTitlesAtIndex(TMBRef<TMDTitle>(TMBTransactionCast<TMDTitle>(object.objectPointer())), index);
}

void TMDIndexFile::removeListObject(std::string_view key, std::size_t index) {
    if (key != "titles") return TMBTransactionObject::removeListObject(key, index);
    removeObjectFromTitlesAtIndex(index);
}

void TMDIndexFile::replaceListObject(std::string_view key, std::size_t index, const TMBValue& object) {
    if (key != "titles") return TMBTransactionObject::replaceListObject(key, index, object);
    replacePrimitiveObjectInKey(key, index, object);
    // The list keeps its length, so the later titles just receive the numbers they already have.
    renumberTitlesFromIndex(index);
}
