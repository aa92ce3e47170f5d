/*
 * Holds the bytes of an AACS file and hands them to a data producer, and also creates placeholder
 * files with their mirrors in the volume. For production, dataProducerContext() supplies the
 * stored bytes, and the length and data calls then read from the producer's context. The static
 * functions need no promiser object: they look up directories and groups by path and add the files
 * there.
 */
#include "TMJPromiserAACS.h"

#include <cstring>

#include "TMBFailure.h"
#include "TMBSourceDataProducer.h"
#include "TMBVirtualUDFDirectory.h"
#include "TMBVirtualUDFGroup.h"
#include "TMBVirtualUDFMirrorFile.h"
#include "TMBVirtualUDFPromiseFile.h"
#include "TMBVirtualUDFVolume.h"
#include "TMJStrings.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJPromiserAACS)

namespace {
// Indexed by GroupIndex, not sorted by name: index 1 is AACS.2 and index 2 is AACS.1. Sorting the
// names would put files in the wrong groups.
constexpr const char* groupNames[TMJPromiserAACS::groupCount] = {"AACS.0", "AACS.2", "AACS.1"};

// Always returns false, so a caller can set the text and leave in one statement; a null errorText
// is allowed.
bool fail(std::string* errorText, std::string text) {
    if (errorText) *errorText = std::move(text);
    return false;
}
}  // namespace

// Returns empty bytes when nothing is stored, so callers can use the result without a null test.
std::shared_ptr<const TMBValue::Bytes> TMJPromiserAACS::fileData() const {
    std::shared_ptr<const TMBValue::Bytes> data = primitiveValueForKey("fileData").sharedData();
    return data ? data : std::make_shared<const TMBValue::Bytes>();
}

void TMJPromiserAACS::setContent(const std::string& fileType, uint32_t layerIndex, TMBValue::Bytes data,
                                 uint32_t offset) {
    setFileType(fileType);
    setLayerIndex(layerIndex);
    setOffset(offset);
    // The bytes are moved into a new constant block instead of changing the old one, so anyone
    // still sharing the earlier block keeps it unchanged.
    setPrimitiveValue(TMBValue(std::make_shared<const TMBValue::Bytes>(std::move(data))), "fileData");
}

const TMBTransactionObject* TMJPromiserAACS::rootOf(TMBVirtualUDFVolume& volume) { return volume.mutableRootObject(); }

// Groups lie at the root of the volume, so index 1 gives "/AACS.2". An index outside the table is
// a programming error, not a case reported through errorText.
std::string TMJPromiserAACS::groupPathForIndex(uint32_t groupIndex) {
    if (groupIndex >= groupCount) TMB_FAIL("TMJPromiserAACS", "fileGroup:virtualVolume:", "Invalid AACS group index");
    return std::string("/") + groupNames[groupIndex];
}

TMBRef<TMBVirtualUDFGroup> TMJPromiserAACS::fileGroup(uint32_t groupIndex, const TMBVirtualUDFVolume& volume) {
    return volume.groupForPath(groupPathForIndex(groupIndex));
}

bool TMJPromiserAACS::makeFilesWithPromisedByteLength(uint64_t byteLength, const std::string& fileName, uint32_t group,
                                                      uint32_t backupGroup, TMBVirtualUDFVolume& volume,
                                                      std::string* errorText) {
    const TMBStringTable<TMJMessage>& strings = TMJStrings::table();
    // Both directories and both groups are looked up before anything is created, so a missing one
    // leaves the volume as it was.
    TMBRef<TMBVirtualUDFDirectory> directory = volume.directoryForPath(aacsDirectoryPath);
    if (!directory) return fail(errorText, strings.format(TMJMessage::aacsDirectoryMissing, aacsDirectoryPath));
    TMBRef<TMBVirtualUDFDirectory> duplicate = volume.directoryForPath(duplicateDirectoryPath);
    if (!duplicate) return fail(errorText, strings.format(TMJMessage::aacsDirectoryMissing, duplicateDirectoryPath));
    TMBRef<TMBVirtualUDFGroup> fileGroup = TMJPromiserAACS::fileGroup(group, volume);
    if (!fileGroup) return fail(errorText, strings.format(TMJMessage::aacsGroupMissing, groupPathForIndex(group)));
    TMBRef<TMBVirtualUDFGroup> mirrorGroup = TMJPromiserAACS::fileGroup(backupGroup, volume);
    if (!mirrorGroup) return fail(errorText, strings.format(TMJMessage::aacsGroupMissing, groupPathForIndex(backupGroup)));

    TMBRef<TMBVirtualUDFPromiseFile> file = TMBVirtualUDFPromiseFile::fileWithByteLength(byteLength, fileName, directory.get());
    // The mirror needs the file, so a failure of either ends in the same null test and message.
    // When only the mirror fails, the file has already been created and the caller has to undo it.
    TMBRef<TMBVirtualUDFMirrorFile> mirror = file ? TMBVirtualUDFMirrorFile::mirrorFileWithFile(file.get(), duplicate.get()) : nullptr;
    if (!mirror) return fail(errorText, strings.format(TMJMessage::aacsFileNotCreated, std::string(aacsDirectoryPath) + "/" + fileName));
    // Appending at the end makes the order within a group follow the order of the calls.
    fileGroup->insertObjectInGroupChildrenAtIndex(file, fileGroup->countOfGroupChildren());
    mirrorGroup->insertObjectInGroupChildrenAtIndex(mirror, mirrorGroup->countOfGroupChildren());
    return true;
}

TMBValue TMJPromiserAACS::dataProducerContext() { return TMBValue(fileData()); }

bool TMJPromiserAACS::produceDataInBuffer(void* buffer, uint32_t length, uint64_t offset, TMBDataProducer* dataProducer) {
    auto* sourceProducer = dynamic_cast<TMBSourceDataProducer*>(dataProducer);
    // The producer must be one that was set up for this very object; otherwise its context would
    // hold another source's bytes.
    if (!sourceProducer || sourceProducer->dataProductionSource() != this)
        TMB_FAIL(className(), "produceDataInBuffer", "Invalid data production source");
    const TMBValue::Bytes& data = sourceProducer->context().dataValue();
    // The offset is tested first so that the subtraction cannot wrap, and no sum is formed that
    // could overflow. With 100 bytes, offset 90 and length 20 fail because only 10 remain, while
    // offset 100 with length 0 passes.
    if (offset > data.size() || length > data.size() - offset)
        TMB_FAIL(className(), "produceDataInBuffer", "Invalid data promiser data request");
    // An empty block may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (length > 0) std::memcpy(buffer, data.data() + offset, length);
    return true;
}

uint64_t TMJPromiserAACS::dataByteLengthWithDataProducer(TMBDataProducer* dataProducer) {
    // With a producer the size comes from its context, so it matches the bytes
    // produceDataInBuffer() copies; without one it comes from the stored data.
    return dataProducer ? dataProducer->context().dataValue().size() : fileData()->size();
}
