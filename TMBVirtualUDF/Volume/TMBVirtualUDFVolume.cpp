/*
 * Creates a virtual volume, either empty or copied from a source volume, and keeps dictionaries
 * that find its directories and groups by path without regard to case. Paths derive from the
 * parent's stored path, so registration runs from the root downwards, and the tree editor calls it
 * as nodes come and go. Rearranging hands the volume to TMBVirtualUDFArrangement, and problems are
 * collected as arrangement errors. Image producers belong to one arrangement and get no more
 * fragments once the generation changes or a disaster error is listed.
 */
#include "TMBVirtualUDFVolume.h"

#include <algorithm>
#include <cctype>

#include <strings.h>

#include "TMBDataProducer.h"
#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBShared.h"
#include "TMBTransportPacketDataProducer.h"
#include "TMBVirtualUDFArrangement.h"
#include "TMBVirtualUDFDirectory.h"
#include "TMBVirtualUDFDisplayGroup.h"
#include "TMBVirtualUDFFile.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBSourceDirectory.h"
#include "TMBSourceVolume.h"
#include "TMBVirtualUDFSourceFile.h"
#include "TMBVirtualUDFGroup.h"
#include "TMBVirtualUDFLayerBreak.h"
#include "TMBVirtualUDFVolumeBreak.h"
#include "TMBVirtualUDFVolumeDataProducer.h"
#include "TMBVirtualUDFVolumePostamble.h"
#include "TMBVirtualUDFVolumePreamble.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBVirtualUDFVolume)

namespace {
constexpr uint32_t transientNotCopied = TMBPropertyTransient | TMBPropertyNotCopied;

// Forms the dictionary keys, which makes path lookups ignore case. The unsigned char parameter
// matters because std::toupper is undefined for negative char values.
std::string upperCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}
}  // namespace

TMBRef<TMBVirtualUDFVolume> TMBVirtualUDFVolume::virtualVolumeUDF2(bool isVolumeUDF2, uint32_t sectorAlignment,
                                                                   const TMBTransactionObject* root) {
    if (sectorAlignment == 0 || !root) return nullptr;
    TMBRef<TMBVirtualUDFVolume> volume = createWithRootObject<TMBVirtualUDFVolume>(root);
    volume->setIsVolumeUDF2(isVolumeUDF2);
    volume->setSectorAlignment(sectorAlignment);
    volume->setVolumePreamble(TMBVirtualUDFVolumePreamble::volumePreambleInVolume(volume.get()));
    // Both roots have an empty name and no parent, which gives them the empty path.
    volume->setRootDirectory(TMBVirtualUDFDirectory::directoryWithDirectoryName(std::string(), volume.get()));
    volume->setRootGroup(TMBVirtualUDFGroup::groupWithGroupName(std::string(), volume.get()));
    volume->setVolumePostamble(TMBVirtualUDFVolumePostamble::volumePostambleInVolume(volume.get()));
    volume->setVolumeBreak(TMBVirtualUDFVolumeBreak::volumeBreakInVolume(volume.get()));
    volume->setLayerBreak(TMBVirtualUDFLayerBreak::layerBreakInVolume(volume.get()));
    // Comes last because it needs both roots: it wraps the root group for display and registers
    // the root paths that later insertions build on.
    volume->buildTransientProperties();
    return volume;
}

TMBRef<TMBVirtualUDFVolume> TMBVirtualUDFVolume::virtualVolumeWithSourceVolume(
    TMBSourceVolume* sourceVolume, bool isUDF2, uint32_t sectorAlignment, const std::vector<std::string>& excludingNodes,
    const TMBTransactionObject* root) {
    // Tested before the volume is created, so a source without a root directory adds no nodes to
    // the transaction.
    if (!sourceVolume || !sourceVolume->rootDirectory()) return nullptr;
    TMBRef<TMBVirtualUDFVolume> volume = virtualVolumeUDF2(isUDF2, sectorAlignment, root);
    if (!volume) return nullptr;
    volume->copySourceDirectory(sourceVolume->rootDirectory().get(), volume->rootDirectory().get(), excludingNodes);
    // Set only after the copy, and only for a UDF source; a source of another kind leaves the
    // offsets unlocked.
    if (sourceVolume->asUDFVolume()) volume->setAreSectorOffsetsLocked(true);
    return volume;
}

void TMBVirtualUDFVolume::copySourceDirectory(TMBSourceDirectory* source, TMBVirtualUDFDirectory* target,
                                              const std::vector<std::string>& excludingNodes) {
    for (std::size_t i = 0; i < source->countOfDirectoryNodes(); ++i) {
        TMBRef<TMBSourceNode> node = source->objectInDirectoryNodesAtIndex(i);
        // The path comes from the target, not the source. With the root's empty path, a node
        // "BDMV" becomes "/BDMV" and its child "STREAM" becomes "/BDMV/STREAM", which is the form
        // the excluded names must have.
        std::string path = TMBFormat("%@/%@", target->directoryPath(), node->nodeName());
        bool excluded = std::any_of(excludingNodes.begin(), excludingNodes.end(), [&](const std::string& excluding) {
            return strcasecmp(excluding.c_str(), path.c_str()) == 0;
        });
        // Skipping a directory drops its whole subtree, since the recursion below is never
        // reached.
        if (excluded) continue;
        if (TMBSourceDirectory* directory = node->asDirectory()) {
            TMBRef<TMBVirtualUDFDirectory> copy = TMBVirtualUDFDirectory::directoryWithDirectoryName(node->nodeName(), target);
            if (copy) copySourceDirectory(directory, copy.get(), excludingNodes);
        } else if (TMBSourceFile* file = node->asFile()) {
            TMBVirtualUDFSourceFile::fileWithSourceFile(file, target);
        }
    }
}

// The display group is made anew on each call. The dictionaries are filled only when empty,
// because registering a path that is already present fails.
void TMBVirtualUDFVolume::buildTransientProperties() {
    setRootDisplayGroup(TMBVirtualUDFDisplayGroup::displayGroupWithNode(rootGroup().get()));
    if (countOfVolumeDirectories() == 0 && rootDirectory()) buildPathForDirectory(rootDirectory().get());
    if (countOfVolumeGroups() == 0 && rootGroup()) buildPathForGroup(rootGroup().get());
}

// The path must match a registered one apart from case: "/bdmv/stream" finds "/BDMV/STREAM", the
// empty string finds the root, and a trailing slash finds nothing.
TMBRef<TMBVirtualUDFDirectory> TMBVirtualUDFVolume::directoryForPath(const std::string& path) const {
    return objectInVolumeDirectoriesForKey(TMBValue(upperCased(path)));
}

TMBRef<TMBVirtualUDFGroup> TMBVirtualUDFVolume::groupForPath(const std::string& path) const {
    return objectInVolumeGroupsForKey(TMBValue(upperCased(path)));
}

TMBRef<TMBVirtualUDFNode> TMBVirtualUDFVolume::childForDirectoryPath(const std::string& path,
                                                                     const std::string& nodeName) const {
    TMBRef<TMBVirtualUDFDirectory> directory = directoryForPath(path);
    return directory ? TMBRef<TMBVirtualUDFNode>(directory->childForNodeName(nodeName)) : nullptr;
}

// An empty file yields an empty buffer, not nullopt, and skips the read. The producer is released
// before the result is tested, so a failed read releases it as well.
std::optional<TMBValue::Bytes> TMBVirtualUDFVolume::allDataFromVirtualFile(TMBVirtualUDFFile* file) {
    if (!file) return std::nullopt;
    TMBRef<TMBDataProducer> producer = file->byteDataProducer();
    if (!producer) return std::nullopt;
    TMBValue::Bytes data(file->byteLength());
    bool ok = data.empty() || producer->produceDataInBuffer(data.data(), data.size(), 0);
    producer->releaseDataProducer();
    if (!ok) return std::nullopt;
    return data;
}

std::optional<TMBValue::Bytes> TMBVirtualUDFVolume::allDataFromVirtualFileNamed(const std::string& name,
                                                                                const std::string& directoryPath) const {
    TMBRef<TMBVirtualUDFNode> node = childForDirectoryPath(directoryPath, name);
    // A directory of that name gives a null asFile, which ends as nullopt just like a missing
    // node.
    return node ? allDataFromVirtualFile(node->asFile()) : std::nullopt;
}

// A null parent means a root and gives the empty path. Any other parent must be a directory or a
// group, since asGroup is dereferenced without a test.
std::string TMBVirtualUDFVolume::pathForNewNode(TMBVirtualUDFNode* parent, const std::string& name) const {
    if (!parent) return std::string();
    std::string parentPath = parent->asDirectory() ? parent->asDirectory()->directoryPath() : parent->asGroup()->groupPath();
    return TMBFormat("%@/%@", parentPath, name);
}

// The parent's path must already be stored, as the new path is built on it. The key is upper-cased
// while the directory keeps the path in its own spelling.
std::string TMBVirtualUDFVolume::addedPathForDirectory(TMBVirtualUDFDirectory* directory) {
    std::string path = pathForNewNode(directory->directoryParent().get(), directory->nodeName());
    TMBValue key(upperCased(path));
    // Two siblings "Stream" and "STREAM" share one key, so the second fails here before the
    // dictionary or its stored path is touched.
    if (objectInVolumeDirectoriesForKey(key))
        TMB_FAIL(className(), "addedPathForDirectory:", "Directory path already in volume dictionary");
    mutableVolumeDirectories()->setObject(TMBValue(directory->mutableTwin()), key);
    directory->setPrimitiveDirectoryPath(path);
    return path;
}

std::string TMBVirtualUDFVolume::addedPathForGroup(TMBVirtualUDFGroup* group) {
    std::string path = pathForNewNode(group->groupParent().get(), group->nodeName());
    TMBValue key(upperCased(path));
    if (objectInVolumeGroupsForKey(key))
        TMB_FAIL(className(), "addedPathForGroup:", "Group path already in volume dictionary");
    mutableVolumeGroups()->setObject(TMBValue(group->mutableTwin()), key);
    group->setPrimitiveGroupPath(path);
    return path;
}

void TMBVirtualUDFVolume::removePathForDirectory(TMBVirtualUDFDirectory* directory) {
    // Subdirectories are unregistered first, each by its own stored path; files have no entry and
    // are passed over.
    for (std::size_t i = 0; i < directory->countOfDirectoryChildren(); ++i)
        if (TMBVirtualUDFDirectory* child = directory->objectInDirectoryChildrenAtIndex(i)->asDirectory())
            removePathForDirectory(child);
    std::string path = directory->directoryPath();
    // An empty path belongs to the root or to a directory that is not registered, and neither can
    // be removed.
    if (path.empty())
        TMB_FAIL(className(), "removePathForDirectory:", "Cannot remove root directory path from volume dictionary");
    TMBValue key(upperCased(path));
    if (!objectInVolumeDirectoriesForKey(key))
        TMB_FAIL(className(), "removePathForDirectory:", "Directory path not in volume dictionary");
    mutableVolumeDirectories()->removeObjectForKey(key);
    directory->setPrimitiveDirectoryPath(std::string());
}

// Works like removePathForDirectory, on the group tree: subgroups first, then the group's own key,
// and finally the stored path is cleared so that the group counts as unregistered.
void TMBVirtualUDFVolume::removePathForGroup(TMBVirtualUDFGroup* group) {
    for (std::size_t i = 0; i < group->countOfGroupChildren(); ++i)
        if (TMBVirtualUDFGroup* child = group->objectInGroupChildrenAtIndex(i)->asGroup()) removePathForGroup(child);
    std::string path = group->groupPath();
    if (path.empty()) TMB_FAIL(className(), "removePathForGroup:", "Cannot remove root group path from volume dictionary");
    TMBValue key(upperCased(path));
    if (!objectInVolumeGroupsForKey(key))
        TMB_FAIL(className(), "removePathForGroup:", "Group path not in volume dictionary");
    mutableVolumeGroups()->removeObjectForKey(key);
    group->setPrimitiveGroupPath(std::string());
}

void TMBVirtualUDFVolume::buildPathForDirectory(TMBVirtualUDFDirectory* directory) {
    // The directory goes before its children because each child's path is read off the parent's
    // stored one. In the reverse order "STREAM" would be registered without its "/BDMV" prefix.
    addedPathForDirectory(directory);
    for (std::size_t i = 0; i < directory->countOfDirectoryChildren(); ++i)
        if (TMBVirtualUDFDirectory* child = directory->objectInDirectoryChildrenAtIndex(i)->asDirectory())
            buildPathForDirectory(child);
}

void TMBVirtualUDFVolume::buildPathForGroup(TMBVirtualUDFGroup* group) {
    // Parent before children here too, as pathForNewNode reads the parent's groupPath.
    addedPathForGroup(group);
    for (std::size_t i = 0; i < group->countOfGroupChildren(); ++i)
        if (TMBVirtualUDFGroup* child = group->objectInGroupChildrenAtIndex(i)->asGroup()) buildPathForGroup(child);
}

uint32_t TMBVirtualUDFVolume::alignedSector(uint32_t sector) const {
    uint32_t alignment = sectorAlignment();
    if (alignment == 0) TMB_FAIL(className(), "alignedSector:", "Sector alignment of 0");
    // With an alignment of 32, sector 33 gives (33 + 31) / 32 = 2 and so 64, while 32 gives 63 /
    // 32 = 1 and stays 32. The sum is formed in 64 bits so that it cannot wrap before the
    // division; the rounded sector must still fit in 32 bits.
    return static_cast<uint32_t>((uint64_t{sector} + alignment - 1) / alignment * alignment);
}

void TMBVirtualUDFVolume::rearrangeVolumeNodes() { TMBVirtualUDFArrangement(this).arrange(); }

// The base of the three overloads: each longer one wraps the error of the shorter one and adds a
// single key, so the type is present in all of them.
TMBErrorRef TMBVirtualUDFVolume::errorWithType(uint32_t type, const std::string& reason) {
    return TMBShared::errorWithError(TMBShared::appError(reason), TMBValue(type), errorTypeKey);
}

TMBErrorRef TMBVirtualUDFVolume::errorWithType(uint32_t type, const std::string& reason, const std::string& nodeName) {
    return TMBShared::errorWithError(errorWithType(type, reason), TMBValue(nodeName), errorNodeNameKey);
}

TMBErrorRef TMBVirtualUDFVolume::errorWithType(uint32_t type, const std::string& reason, const std::string& nodeName,
                                               uint32_t sectorStart) {
    return TMBShared::errorWithError(errorWithType(type, reason, nodeName), TMBValue(sectorStart), errorSectorStartKey);
}

// Inserting at the current count appends, which keeps the errors in the order they were reported.
void TMBVirtualUDFVolume::addErrorWithType(uint32_t type, const std::string& reason) {
    insertObjectInArrangementErrorsAtIndex(errorWithType(type, reason), countOfArrangementErrors());
}

void TMBVirtualUDFVolume::addErrorWithType(uint32_t type, const std::string& reason, const std::string& nodeName) {
    insertObjectInArrangementErrorsAtIndex(errorWithType(type, reason, nodeName), countOfArrangementErrors());
}

void TMBVirtualUDFVolume::addErrorWithType(uint32_t type, const std::string& reason, const std::string& nodeName,
                                           uint32_t sectorStart) {
    insertObjectInArrangementErrorsAtIndex(errorWithType(type, reason, nodeName, sectorStart), countOfArrangementErrors());
}

// Notices, warnings and plain errors do not count, so an arrangement that has only those can still
// produce its image.
bool TMBVirtualUDFVolume::hasDisasterError() const {
    for (const TMBRef<TMBError>& error : arrangementErrors())
        if (error->objectForKey(errorTypeKey).uint64Value() >= errorDisaster) return true;
    return false;
}

// The volume break's start sector serves as the length of the image; without a volume break the
// length is 0.
uint32_t TMBVirtualUDFVolume::totalSectors() const {
    TMBRef<TMBVirtualUDFVolumeBreak> end = volumeBreak();
    return end ? end->sectorStart() : 0;
}

TMBRef<TMBDataProducer> TMBVirtualUDFVolume::dataProducerWithEncryption(bool areTransportStreamsEncrypted) {
    return TMBVirtualUDFVolumeDataProducer::volumeDataProducer(this, areTransportStreamsEncrypted);
}

uint64_t TMBVirtualUDFVolume::dataByteLengthWithDataProducer(TMBDataProducer*) {
    // Widened before the multiplication, because the byte length of a large image does not fit in
    // 32 bits.
    return uint64_t{totalSectors()} * TMBVirtualUDFNode::sectorSize;
}

TMBRef<TMBDataProducer> TMBVirtualUDFVolume::fragmentContainingByteOffset(uint64_t byteOffset,
                                                                          uint64_t* fragmentByteOffset,
                                                                          uint64_t* fragmentByteLength,
                                                                          TMBDataProducer* dataProducer) {
    auto* producer = dynamic_cast<TMBVirtualUDFVolumeDataProducer*>(dataProducer);
    // A producer of another class or another volume is a programming error and fails, unlike an
    // outdated one, which merely gets null below.
    if (!producer || producer->dataProductionOwner() != this)
        TMB_FAIL(className(), "fragmentContainingByteOffset:fragmentByteOffset:fragmentByteLength:dataProducer:",
                 "Invalid data fragment");
    // A producer made before a rearrangement describes the old sector layout. Comparing
    // generations stops it from mixing old positions with new content, and the disaster test
    // withholds the image of a failed arrangement.
    if (producer->arrangementGeneration() != arrangementGeneration() || hasDisasterError()) return nullptr;
    return producer->fragmentContainingByteOffset(byteOffset, fragmentByteOffset, fragmentByteLength);
}
