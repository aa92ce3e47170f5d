/*
 * Keeps an index of a source's directories by upper-cased path, and finds, reads, renames,
 * compares and sorts the files of the volume on top of it. buildPathForDirectory fills the index
 * and must run first: path lookups, name mappings and the comparison of two volumes all depend on
 * the paths it sets. Name mappings change file names but leave directory names alone, so the index
 * stays valid while files are renamed.
 */
#include "TMBSourceVolume.h"

#include <algorithm>
#include <map>

#include "TMBShared.h"
#include "TMBSourceNameComparison.h"
#include "TMBVirtualUDFStrings.h"

TMB_TRANSACTION_CLASS_DEFINE(TMBSourceVolume)

void TMBSourceVolume::presetDefaultError(TMBErrorRef* error) {
    if (error) *error = TMBShared::appError(TMBVirtualUDFStrings::text(TMBVirtualUDFMessage::sourceVolumeUnopenable));
}

TMBRef<TMBSourceDirectory> TMBSourceVolume::directoryForPath(const std::string& path) const {
    // The whole text is the key, folded just as buildPathForDirectory folds it. A path therefore
    // needs its leading slash and no trailing one: "/bdmv" finds the key "/BDMV", while "bdmv" and
    // "/bdmv/" do not.
    return objectInVolumeDirectoriesForKey(TMBValue(TMBSourceNameComparison::upperCase(path)));
}

TMBRef<TMBSourceNode> TMBSourceVolume::nodeForPath(const std::string& path, const std::string& nodeName) const {
    TMBRef<TMBSourceDirectory> directory = directoryForPath(path);
    if (!directory) return nullptr;
    for (std::size_t i = 0, count = directory->countOfDirectoryNodes(); i < count; ++i) {
        TMBRef<TMBSourceNode> node = directory->objectInDirectoryNodesAtIndex(i);
        // The first match in node order wins, and it may be a directory as well as a file.
        if (TMBSourceNameComparison::equalIgnoringCase(node->nodeName(), nodeName)) return node;
    }
    return nullptr;
}

std::optional<TMBValue::Bytes> TMBSourceVolume::allDataFromSourceFile(TMBSourceNode* sourceNode) {
    TMBSourceFile* file = sourceNode ? sourceNode->asFile() : nullptr;
    if (!file) return std::nullopt;
    TMBRef<TMBDataProducer> producer = file->dataProducer();
    if (!producer) return std::nullopt;
    TMBValue::Bytes data(file->byteLength(), 0);
    // An empty file counts as produced without asking the producer, so the caller gets an empty
    // buffer and not none.
    const bool produced = data.empty() || producer->produceDataInBuffer(data.data(), data.size(), 0);
    // Released before the result is looked at, so that a failed read gives up the producer too.
    producer->releaseDataProducer();
    if (!produced) return std::nullopt;
    return data;
}

std::optional<TMBValue::Bytes> TMBSourceVolume::allDataFromSourceFileNamed(const std::string& fileName,
                                                                           const std::string& directoryPath) const {
    TMBRef<TMBSourceNode> node = nodeForPath(directoryPath, fileName);
    return allDataFromSourceFile(node.get());
}

bool TMBSourceVolume::buildPathForDirectory(TMBSourceDirectory& directory) {
    TMBRef<TMBSourceDirectory> parent = directory.parentDirectory();
    // A directory without a parent is the root and gets the empty path, so its child BDMV becomes
    // "" + "/" + "BDMV" = "/BDMV". The path must be stored before the loop below, because each
    // child builds its own from it.
    const std::string path = parent ? parent->directoryPath() + "/" + directory.nodeName() : std::string();
    directory.setPrimitiveDirectoryPath(path);
    mutableVolumeDirectories()->setObject(TMBValue(&directory), TMBValue(TMBSourceNameComparison::upperCase(path)));
    for (std::size_t i = 0, count = directory.countOfDirectoryNodes(); i < count; ++i) {
        TMBRef<TMBSourceNode> child = directory.objectInDirectoryNodesAtIndex(i);
        if (TMBSourceDirectory* childDirectory = child->asDirectory()) buildPathForDirectory(*childDirectory);
    }
    return true;
}

void TMBSourceVolume::removeFileNameMappingWithDirectory(TMBSourceDirectory& directory) {
    for (std::size_t i = 0, count = directory.countOfDirectoryNodes(); i < count; ++i) {
        TMBRef<TMBSourceNode> child = directory.objectInDirectoryNodesAtIndex(i);
        if (TMBSourceDirectory* childDirectory = child->asDirectory()) removeFileNameMappingWithDirectory(*childDirectory);
        else child->replaceNodeNameWithName(nullptr);
    }
}

namespace {
// The replacement of a file name by an inner mapping, or none.
std::optional<std::string> mappedName(const std::string& name, const TMBValue::Dictionary& names) {
    // Entries for the whole name are tried before those for an extension, whatever their order in
    // the dictionary. Values that are not strings are passed over.
    for (const auto& [key, value] : names)
        if (value.isString() && TMBSourceNameComparison::equalIgnoringCase(key.stringValue(), name)) return value.stringValue();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    // The extension starts at the last dot and includes it: "a.b.m2ts" gives ".m2ts".
    const std::string extension = name.substr(dot);
    for (const auto& [key, value] : names) {
        if (!value.isString() || !TMBSourceNameComparison::equalIgnoringCase(key.stringValue(), extension)) continue;
        // An entry that maps an extension to itself, ignoring case, is passed over, so another
        // matching entry can still apply.
        if (TMBSourceNameComparison::equalIgnoringCase(value.stringValue(), key.stringValue())) continue;
        // With {".m2ts": ".mts"}, "00001.m2ts" becomes "00001" + ".mts" = "00001.mts".
        return name.substr(0, dot) + value.stringValue();
    }
    return std::nullopt;
}
}

void TMBSourceVolume::applyNodeNameMapping(const TMBValue& mapping) {
    TMBRef<TMBSourceDirectory> root = rootDirectory();
    // Original names come back first, so the mapping's keys are matched against them and a second
    // mapping does not build on the first. A mapping without entries thus only restores names.
    if (root) removeFileNameMappingWithDirectory(*root);
    for (const auto& [path, names] : mapping.dictionaryValue()) {
        TMBRef<TMBSourceDirectory> directory = directoryForPath(path.stringValue());
        // Paths this source does not have are skipped without an error.
        if (!directory) continue;
        for (std::size_t i = 0, count = directory->countOfDirectoryNodes(); i < count; ++i) {
            TMBRef<TMBSourceNode> node = directory->objectInDirectoryNodesAtIndex(i);
            if (!node->asFile()) continue;
            if (std::optional<std::string> name = mappedName(node->nodeName(), names.dictionaryValue()))
                node->replaceNodeNameWithName(&*name);
        }
    }
}

bool TMBSourceVolume::verifyWithOldSourceVolume(const TMBSourceVolume& oldVolume, bool* isConformant,
                                                TMBErrorRef* error) const {
    auto directoryKeys = [](const TMBSourceVolume& volume) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : volume.volumeDirectories()->entries()) keys.push_back(key.stringValue());
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    // Files keyed by their upper-cased directory path and name; each old file pairs with one new file.
    auto fileKeys = [](const TMBSourceVolume& volume) {
        // Counts are kept, not just the keys: two files under one key in one volume do not match a
        // single file under it in the other.
        std::map<std::string, int> keys;
        for (std::size_t i = 0, count = volume.countOfVolumeFiles(); i < count; ++i) {
            TMBRef<TMBSourceFile> file = volume.objectInVolumeFilesAtIndex(i);
            TMBRef<TMBSourceDirectory> parent = file->parentDirectory();
            // A file "index.bdmv" in "/BDMV" gets the key "/BDMV/INDEX.BDMV", and one in the root
            // "/INDEX.BDMV".
            ++keys[TMBSourceNameComparison::upperCase((parent ? parent->directoryPath() : "") + "/" + file->nodeName())];
        }
        return keys;
    };
    const bool conformant = directoryKeys(*this) == directoryKeys(oldVolume) && fileKeys(*this) == fileKeys(oldVolume);
    if (isConformant) *isConformant = conformant;
    return true;
}

void TMBSourceVolume::addVolumeFile(const TMBRef<TMBSourceFile>& file) {
    insertPrimitiveObject(TMBValue(file), "volumeFiles", countOfVolumeFiles());
}

void TMBSourceVolume::sortVolumeFiles(const std::function<bool(TMBSourceFile&, TMBSourceFile&)>& ordersBefore) {
    std::vector<TMBRef<TMBSourceFile>> files = volumeFiles().vector();
    // Files that neither order before the other keep their present sequence. ordersBefore must be
    // a strict ordering, false for a file compared with itself, as the standard sort requires.
    std::stable_sort(files.begin(), files.end(),
                     [&](const TMBRef<TMBSourceFile>& a, const TMBRef<TMBSourceFile>& b) { return ordersBefore(*a, *b); });
    setPrimitiveVolumeFiles(files);
}
