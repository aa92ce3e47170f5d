#include "TMJLsCommand.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "TMBFormat.h"
#include "TMBSourceUDFVolume.h"
#include "TMBSourceVolumeOpener.h"
#include "TMBTransactionRootObject.h"

using Json = nlohmann::ordered_json;

namespace {
std::vector<TMBRef<TMBSourceNode>> childrenOf(TMBSourceDirectory& directory) {
    std::vector<TMBRef<TMBSourceNode>> children;
    for (std::size_t i = 0, count = directory.countOfDirectoryNodes(); i < count; ++i)
        children.push_back(directory.objectInDirectoryNodesAtIndex(i));
    return children;
}

// The absolute first sector of a UDF file (none for a folder source).
std::optional<uint64_t> firstSector(TMBSourceFile& file, TMBSourceUDFVolume* udf) {
    TMBSourceUDFFile* udfFile = file.asUDFFile();
    if (!udf || !udfFile) return std::nullopt;
    return uint64_t{udf->fileSectorBase()} + udfFile->sectorOffset();
}

void appendText(TMBSourceDirectory& directory, TMBSourceUDFVolume* udf, std::string& text) {
    for (const TMBRef<TMBSourceNode>& node : childrenOf(directory)) {
        if (TMBSourceDirectory* child = node->asDirectory()) {
            text += TMBFormat("%14s  %10s  %7s  %@/\n", "-", "-", "-", child->directoryPath());
            appendText(*child, udf, text);
            continue;
        }
        TMBSourceFile& file = *node->asFile();
        const std::optional<uint64_t> sector = firstSector(file, udf);
        TMBSourceUDFFile* udfFile = file.asUDFFile();
        text += TMBFormat("%14llu  %10@  %7@  %@/%@\n", file.byteLength(), sector ? std::to_string(*sector) : "-",
                          udfFile ? std::to_string(udfFile->countOfFileExtents()) : "-", directory.directoryPath(),
                          file.nodeName());
    }
}

Json nodeJson(TMBSourceNode& node, TMBSourceUDFVolume* udf) {
    if (TMBSourceDirectory* directory = node.asDirectory()) {
        Json children = Json::array();
        for (const TMBRef<TMBSourceNode>& child : childrenOf(*directory)) children.push_back(nodeJson(*child, udf));
        return Json{{"name", directory->nodeName()}, {"path", directory->directoryPath()}, {"type", "directory"},
                    {"children", children}};
    }
    TMBSourceFile& file = *node.asFile();
    Json json{{"name", file.nodeName()}, {"type", "file"}, {"size", file.byteLength()}, {"sectors", file.sectorLength()}};
    const std::optional<uint64_t> sector = firstSector(file, udf);
    json["sector"] = sector ? Json(*sector) : Json(nullptr);
    if (TMBSourceUDFFile* udfFile = file.asUDFFile()) {
        Json extents = Json::array();
        for (std::size_t i = 0, count = udfFile->countOfFileExtents(); i < count; ++i) {
            TMBRef<TMBSourceUDFExtent> extent = udfFile->objectInFileExtentsAtIndex(i);
            extents.push_back({{"sector", uint64_t{udf->fileSectorBase()} + extent->sectorOffset()},
                               {"sectors", extent->sectorLength()},
                               {"size", extent->byteLength()}});
        }
        json["extentCount"] = extents.size();
        json["extents"] = extents;
    } else {
        json["extentCount"] = nullptr;
    }
    return json;
}
}

std::string TMJLsCommand::textListing(TMBSourceVolume& volume) {
    TMBSourceUDFVolume* udf = volume.asUDFVolume();
    std::string text = udf ? TMBFormat("Volume \"%@\": UDF%@, %u sectors, partition at sector %u\n", volume.volumeIdentifier(),
                                       udf->isVolumeUDF2() ? " 2" : "", udf->volumeSectorLength(), udf->fileSectorBase())
                           : TMBFormat("Folder \"%@\"\n", volume.volumeIdentifier());
    text += TMBFormat("%14s  %10s  %7s  %@\n", "SIZE", "SECTOR", "EXTENTS", "PATH");
    if (TMBRef<TMBSourceDirectory> root = volume.rootDirectory()) appendText(*root, udf, text);
    return text;
}

std::string TMJLsCommand::jsonListing(TMBSourceVolume& volume, const std::string& sourcePath) {
    TMBSourceUDFVolume* udf = volume.asUDFVolume();
    Json json{{"source", sourcePath}, {"kind", udf ? "udf" : "folder"}, {"volumeIdentifier", volume.volumeIdentifier()}};
    if (udf) {
        json["udf2"] = udf->isVolumeUDF2();
        json["volumeSectors"] = udf->volumeSectorLength();
        json["partitionSector"] = udf->fileSectorBase();
    }
    TMBRef<TMBSourceDirectory> root = volume.rootDirectory();
    json["root"] = root ? nodeJson(*root, udf) : Json(nullptr);
    return json.dump(2) + "\n";
}

int TMJLsCommand::run(const std::vector<std::string>& arguments) {
    std::string sourcePath;
    bool asJson = false;
    for (const std::string& argument : arguments) {
        if (argument == "--json") asJson = true;
        else if (!argument.empty() && argument.front() == '-') {
            err_ << "tamber ls: unknown option \"" << argument << "\"\n" << usageLine << "\n";
            return 2;
        } else if (sourcePath.empty()) sourcePath = argument;
        else {
            err_ << "tamber ls: more than one source given\n" << usageLine << "\n";
            return 2;
        }
    }
    if (sourcePath.empty()) {
        err_ << "tamber ls: no source given\n" << usageLine << "\n";
        return 2;
    }
    TMBRef<TMBTransactionRootObject> root = TMBTransactionRootObject::createRoot<TMBTransactionRootObject>();
    TMBErrorRef error;
    TMBRef<TMBSourceVolume> volume = TMBSourceVolumeOpener::sourceVolumeWithPath(sourcePath, root.get(), &error);
    if (!volume) {
        root->cancelTransaction();
        err_ << "tamber ls: " << sourcePath << ": " << (error ? error->localizedDescription() : "could not be opened") << "\n";
        return 1;
    }
    root->endTransactionWithUndoAction("");
    out_ << (asJson ? jsonListing(*volume, sourcePath) : textListing(*volume));
    volume->releaseResources();
    return 0;
}
