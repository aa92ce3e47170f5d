/*
 * Copies a source volume's tree into plain values and prints them as a table or as JSON. ofVolume
 * reads the volume once, with nodeOf descending through the directories; text() and json() then
 * work from the copy alone and need the volume no more. Sector positions exist only for files of a
 * UDF volume, and the optional fields carry that difference through to the output as "-" or null.
 */
#include "TMJLsSummary.h"

#include <nlohmann/json.hpp>

#include "TMBFormat.h"
#include "TMBSourceUDFVolume.h"

using Json = nlohmann::ordered_json;

namespace {
TMJLsSummary::Node nodeOf(TMBSourceNode& node, TMBSourceUDFVolume* udf) {
    TMJLsSummary::Node summary;
    summary.name = node.nodeName();
    if (TMBSourceDirectory* directory = node.asDirectory()) {
        summary.isDirectory = true;
        summary.path = directory->directoryPath();
        // Children keep the index order of the source directory; nothing sorts them later, so this
        // is also the order of the output.
        for (std::size_t i = 0, count = directory->countOfDirectoryNodes(); i < count; ++i)
            summary.children.push_back(nodeOf(*directory->objectInDirectoryNodesAtIndex(i), udf));
        return summary;
    }
    TMBSourceFile& file = *node.asFile();
    summary.size = file.byteLength();
    summary.sectors = file.sectorLength();
    TMBSourceUDFFile* udfFile = file.asUDFFile();
    // Files of a folder stop here with a size and a sector count but no position, so sector and
    // extents stay unset.
    if (!udf || !udfFile) return summary;
    // File offsets count from the volume's file sector base, so the base is added to get an
    // absolute sector: base 288 and offset 32 give 320. The base is widened first so that the sum
    // is made in 64 bits.
    summary.sector = uint64_t{udf->fileSectorBase()} + udfFile->sectorOffset();
    // The list is created before the loop so that a UDF file without extents reports a count of 0,
    // while a file outside UDF reports none at all.
    summary.extents.emplace();
    for (std::size_t i = 0, count = udfFile->countOfFileExtents(); i < count; ++i) {
        TMBRef<TMBSourceUDFExtent> extent = udfFile->objectInFileExtentsAtIndex(i);
        summary.extents->push_back({uint64_t{udf->fileSectorBase()} + extent->sectorOffset(), extent->sectorLength(), extent->byteLength()});
    }
    return summary;
}

std::string optionalText(const std::optional<uint64_t>& value) { return value ? std::to_string(*value) : "-"; }

// Prints what is inside the directory, not the directory itself, so the root gets no line of its
// own. Each subdirectory's line is followed at once by its contents.
void appendText(const TMJLsSummary::Node& directory, std::string& text) {
    for (const TMJLsSummary::Node& node : directory.children) {
        if (node.isDirectory) {
            text += TMBFormat("%14s  %10s  %7s  %@/\n", "-", "-", "-", node.path);
            appendText(node, text);
            continue;
        }
        const std::optional<uint64_t> extentCount = node.extents ? std::optional<uint64_t>(node.extents->size()) : std::nullopt;
        // A file node stores no path, so the line joins the parent's path and the name: "/BDMV"
        // and "index.bdmv" give "/BDMV/index.bdmv".
        text += TMBFormat("%14llu  %10@  %7@  %@/%@\n", node.size, optionalText(node.sector), optionalText(extentCount), directory.path,
                          node.name);
    }
}

Json nodeJson(const TMJLsSummary::Node& node) {
    if (node.isDirectory) {
        Json children = Json::array();
        for (const TMJLsSummary::Node& child : node.children) children.push_back(nodeJson(child));
        // Only directories carry a path in the JSON; a reader builds a file's path from the
        // directory around it.
        return Json{{"name", node.name}, {"path", node.path}, {"type", "directory"}, {"children", children}};
    }
    Json json{{"name", node.name}, {"type", "file"}, {"size", node.size}, {"sectors", node.sectors}};
    json["sector"] = node.sector ? Json(*node.sector) : Json(nullptr);
    if (!node.extents) {
        // A file with no extent information gets a null count and no "extents" key, whereas an
        // empty list gives 0 and an empty array.
        json["extentCount"] = nullptr;
        return json;
    }
    Json extents = Json::array();
    for (const TMJLsSummary::Extent& extent : *node.extents)
        extents.push_back({{"sector", extent.sector}, {"sectors", extent.sectors}, {"size", extent.size}});
    json["extentCount"] = extents.size();
    json["extents"] = extents;
    return json;
}
}  // namespace

TMJLsSummary TMJLsSummary::ofVolume(TMBSourceVolume& volume, const std::string& sourcePath) {
    TMJLsSummary summary;
    summary.source = sourcePath;
    summary.volumeIdentifier = volume.volumeIdentifier();
    TMBSourceUDFVolume* udf = volume.asUDFVolume();
    if (udf) summary.udf = UDF{udf->isVolumeUDF2(), udf->volumeSectorLength(), udf->fileSectorBase()};
    // A volume that gives no root directory leaves root unset: the text then ends after the column
    // titles and the JSON root is null.
    if (TMBRef<TMBSourceDirectory> root = volume.rootDirectory()) summary.root = nodeOf(*root, udf);
    return summary;
}

std::string TMJLsSummary::text() const {
    // The presence of udf is what tells an image or disc from a folder, here and for "kind" in the
    // JSON.
    std::string text = udf ? TMBFormat("Volume \"%@\": UDF%@, %u sectors, partition at sector %u\n", volumeIdentifier,
                                       udf->udf2 ? " 2" : "", udf->volumeSectors, udf->partitionSector)
                           : TMBFormat("Folder \"%@\"\n", volumeIdentifier);
    text += TMBFormat("%14s  %10s  %7s  %@\n", "SIZE", "SECTOR", "EXTENTS", "PATH");
    if (root) appendText(*root, text);
    return text;
}

std::string TMJLsSummary::json() const {
    Json json{{"source", source}, {"kind", udf ? "udf" : "folder"}, {"volumeIdentifier", volumeIdentifier}};
    if (udf) {
        json["udf2"] = udf->udf2;
        json["volumeSectors"] = udf->volumeSectors;
        json["partitionSector"] = udf->partitionSector;
    }
    json["root"] = root ? nodeJson(*root) : Json(nullptr);
    return json.dump(2) + "\n";
}
