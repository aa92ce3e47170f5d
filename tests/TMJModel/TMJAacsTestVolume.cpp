/*
 * Builds a small virtual BD volume for tests of AACS file generation and reports what the
 * generation left in it. The constructor lays out the directories and placement groups. A test
 * then creates files, which join a directory at once but get a position in the root group only
 * when they are placed. Making the AACS files arranges the nodes first, so all placing has to come
 * before that call. The listing methods flatten directories and groups into strings that a test
 * can compare.
 */
#include "TMJAacsTestVolume.h"

#include <map>

#include "TMJAacsFiles.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJAacsTestRoot)

AacsTestVolume::AacsTestVolume(uint32_t layerCount, bool withDuplicate, const std::vector<std::string>& groups) {
    volume = TMBVirtualUDFVolume::virtualVolumeUDF2(true, 32, root.get());
    root->setVolume(volume);
    volume->setLayerCount(layerCount);
    auto aacs = TMBVirtualUDFDirectory::directoryWithDirectoryName("AACS", volume->rootDirectory().get());
    if (withDuplicate) TMBVirtualUDFDirectory::directoryWithDirectoryName("DUPLICATE", aacs.get());
    auto bdmv = TMBVirtualUDFDirectory::directoryWithDirectoryName("BDMV", volume->rootDirectory().get());
    streams = TMBVirtualUDFDirectory::directoryWithDirectoryName("STREAM", bdmv.get());
    const std::map<std::string, uint32_t> placements = {{"AACS.0", 3}, {"AACS.2", 6}, {"AACS.1", 8}};
    // The names may come in another order or be fewer, but at() throws for a name outside the
    // table.
    for (const std::string& name : groups)
        TMBVirtualUDFGroup::groupWithGroupName(name, volume->rootGroup().get())->setNodePlacement(placements.at(name));
}

TMBRef<TMBVirtualUDFFile> AacsTestVolume::stream(const std::string& name, uint32_t sectors) {
    // Widened before the multiplication, because 2097152 sectors of 2048 bytes already reach 2^32.
    auto file = TMBVirtualUDFPromiseFile::fileWithByteLength(uint64_t{sectors} * 2048, name, streams.get());
    file->setIsTransportStream(true);
    return file;
}

TMBRef<TMBVirtualUDFPromiseFile> AacsTestVolume::dataFile(const std::string& name, const std::string& bytes) {
    return TMBVirtualUDFPromiseFile::fileWithData(TMBValue::Bytes(bytes.begin(), bytes.end()), name,
                                                  volume->rootDirectory().get());
}

void AacsTestVolume::place(const TMBRef<TMBVirtualUDFNode>& node) {
    volume->rootGroup()->insertObjectInGroupChildrenAtIndex(node, volume->rootGroup()->countOfGroupChildren());
}

void AacsTestVolume::placeLayerBreak() { place(volume->layerBreak()); }

bool AacsTestVolume::make(const TMJAacsInputs& inputs, std::string* errorText) {
    volume->rearrangeVolumeNodes();
    return TMJAacsFiles::makeInVolume(*volume, inputs, errorText);
}

std::vector<std::string> AacsTestVolume::files(const std::string& path) const {
    std::vector<std::string> list;
    // Subdirectories are left out, so a listing of /AACS does not show DUPLICATE. The path must
    // name an existing directory.
    for (const auto& child : volume->directoryForPath(path)->directoryChildren())
        if (TMBVirtualUDFFile* file = child->asFile()) list.push_back(file->nodeName() + "=" + std::to_string(file->byteLength()));
    return list;
}

std::vector<std::string> AacsTestVolume::group(const std::string& path) const {
    std::vector<std::string> list;
    for (const auto& child : volume->groupForPath(path)->groupChildren()) {
        std::string name = child->asMirrorFile() ? "~" : "";
        list.push_back(name.append(child->nodeName()));
    }
    return list;
}
