#include "TMJLayoutCommand.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

#include "TMBFormat.h"
#include "TMJDiscImageExtraction.h"
#include "TMJModel.h"
#include "TMJVolumeLayout.h"

using Json = nlohmann::ordered_json;

namespace {
std::string sizeText(uint64_t sectors) {
    double bytes = static_cast<double>(sectors) * 2048;
    if (bytes >= 1e9) return TMBFormat("%.2f GB", bytes / 1e9);
    return TMBFormat("%.1f MB", bytes / 1e6);
}

std::string problemText(const TMJVolumeLayout::Problem& problem) {
    std::string text = TMBFormat("  %@: ", TMJVolumeLayout::typeName(problem.type));
    if (!problem.nodeName.empty()) text += problem.nodeName + ": ";
    text += problem.text;
    if (problem.sectorStart) text += TMBFormat(" (sector %u)", *problem.sectorStart);
    return text + "\n";
}
}  // namespace

std::string TMJLayoutCommand::textDescription(const TMJVolumeLayout& layout, const std::string& volumeIdentifier) {
    std::string text = TMBFormat("Volume \"%@\": %u sectors (%@)\n", volumeIdentifier, layout.totalSectors(),
                                 sizeText(layout.totalSectors()));
    text += TMBFormat("%10@ %10@ %10@  %-16@ %@\n", "START", "LENGTH", "PADDING", "KIND", "NAME");
    const auto& entries = layout.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TMJVolumeLayout::Entry& entry = entries[i];
        std::string padding;
        if (i + 1 < entries.size()) {
            int64_t gap = int64_t{entries[i + 1].start} - entry.start - entry.length;
            if (gap != 0) padding = TMBFormat("%qd", gap);
        }
        text += TMBFormat("%10u %10u %10@  %-16@ %@\n", entry.start, entry.length, padding, entry.kind, entry.name);
    }
    if (!layout.hasLayerBreak()) text += "Layer break: none (one layer)\n";
    if (layout.problems().empty()) return text + "Problems: none\n";
    text += TMBFormat("Problems: %lu\n", layout.problems().size());
    for (const TMJVolumeLayout::Problem& problem : layout.problems()) text += problemText(problem);
    return text;
}

std::string TMJLayoutCommand::jsonDescription(const TMJVolumeLayout& layout) {
    Json nodes = Json::array();
    for (const TMJVolumeLayout::Entry& entry : layout.entries())
        nodes.push_back(Json{{"start", entry.start}, {"length", entry.length}, {"kind", entry.kind}, {"name", entry.name}});
    Json errors = Json::array();
    for (const TMJVolumeLayout::Problem& problem : layout.problems())
        errors.push_back(Json{{"type", TMJVolumeLayout::typeName(problem.type)},
                              {"text", problem.text},
                              {"node", problem.nodeName.empty() ? Json(nullptr) : Json(problem.nodeName)}});
    return Json{{"sectors", layout.totalSectors()}, {"nodes", nodes}, {"errors", errors}}.dump(2) + "\n";
}

int TMJLayoutCommand::run(const std::vector<std::string>& arguments) {
    std::string sourcePath;
    bool json = false;
    for (const std::string& argument : arguments) {
        if (argument == "--json") json = true;
        else if (!argument.empty() && argument.front() == '-') {
            err_ << "tamber: layout: unknown option \"" << argument << "\"\n" << usageLine << "\n";
            return 2;
        } else if (sourcePath.empty()) sourcePath = argument;
        else {
            err_ << "tamber: layout: more than one SOURCE given\n" << usageLine << "\n";
            return 2;
        }
    }
    if (sourcePath.empty()) {
        err_ << "tamber: layout: no SOURCE given\n" << usageLine << "\n";
        return 2;
    }
    TMBErrorRef error;
    TMBRef<TMJModel> model = TMJModel::modelWithDiscPath(sourcePath, nullptr, &error);
    if (!model) {
        err_ << "tamber: layout: " << (error ? error->localizedDescription() : "the source cannot be read") << "\n";
        return 1;
    }
    const std::string volumeIdentifier = model->sourceName();
    TMBRef<TMBSourceVolume> sourceVolume = model->sourceVolume();
    TMBRef<TMBVirtualUDFVolume> volume = TMJDiscImageExtraction::extractionVolumeWithModel(*model, volumeIdentifier);
    std::optional<TMJVolumeLayout> layout;
    if (volume) layout.emplace(*volume);
    // Nothing of the model is kept: the layout was only looked at.
    model->cancelTransaction();
    sourceVolume->releaseResources();
    if (!layout) {
        err_ << "tamber: layout: \"" << sourcePath << "\" has no files to lay out\n";
        return 1;
    }
    out_ << (json ? jsonDescription(*layout) : textDescription(*layout, volumeIdentifier));
    return 0;
}
