/*
 * Formats an arranged volume layout as an aligned table or as JSON. Both forms take their problems
 * from problems(), which puts the source warnings before the layout's own, so the two list the
 * same problems in the same order. Placement groups appear in either form only when showsGroups is
 * set. The helpers turn sizes, problems, placements and groups into text.
 */
#include "TMJLayoutSummary.h"

#include <nlohmann/json.hpp>

#include "TMBFormat.h"
#include "TMBVirtualUDFNode.h"
#include "TMBVirtualUDFVolume.h"

using Json = nlohmann::ordered_json;

namespace {
std::string sizeText(uint64_t sectors) {
    // Sectors hold 2048 bytes and the units are decimal. 488281 sectors are 999999488 bytes and
    // print as "1000.0 MB"; one sector more passes 1e9 and prints as "1.00 GB".
    double bytes = static_cast<double>(sectors) * 2048;
    if (bytes >= 1e9) return TMBFormat("%.2f GB", bytes / 1e9);
    return TMBFormat("%.1f MB", bytes / 1e6);
}

std::string problemText(const TMJVolumeLayout::Problem& problem) {
    std::string text = TMBFormat("  %@: ", TMJVolumeLayout::typeName(problem.type));
    // Node name and sector are optional parts of the line. A source warning has neither and prints
    // only its type and text.
    if (!problem.nodeName.empty()) text += problem.nodeName + ": ";
    text += problem.text;
    // Tests whether a sector is present, not its value, so a problem at sector 0 still shows it.
    if (problem.sectorStart) text += TMBFormat(" (sector %u)", *problem.sectorStart);
    return text + "\n";
}
std::string placementName(uint32_t placement) {
    switch (placement) {
    case TMBVirtualUDFNode::placementFirst: return "first";
    case TMBVirtualUDFNode::placementAfterLayerBreak: return "after the layer break";
    case TMBVirtualUDFNode::placementLast: return "last";
    // Any placement without a name of its own counts as plain order, so a new placement constant
    // needs a case here to be told apart.
    default: return "in order";
    }
}

std::string groupText(const TMJVolumeLayout::Group& group) {
    // A group without a start has nothing placed in the volume and gets words in place of sector
    // numbers.
    const std::string where = group.start ? TMBFormat("sectors %u to %u", *group.start, *group.start + group.length) : std::string("no data");
    return TMBFormat("  %@ (%@): %@\n", group.name, placementName(group.placement), where);
}
}  // namespace

std::vector<TMJVolumeLayout::Problem> TMJLayoutSummary::problems() const {
    std::vector<TMJVolumeLayout::Problem> all;
    // Warnings about the source are given the warning type, an empty node name and no sector, so
    // the code that prints layout problems handles them unchanged.
    for (const std::string& warning : sourceWarnings) all.push_back({TMBVirtualUDFVolume::errorWarning, warning, "", std::nullopt});
    all.insert(all.end(), layout.problems().begin(), layout.problems().end());
    return all;
}

std::string TMJLayoutSummary::text() const {
    std::string text = TMBFormat("Volume \"%@\": %u sectors (%@)\n", volumeIdentifier, layout.totalSectors(), sizeText(layout.totalSectors()));
    // The titles use the same column widths as the rows below; change both formats together or the
    // columns drift apart.
    text += TMBFormat("%10@ %10@ %10@  %-16@ %@\n", "START", "LENGTH", "PADDING", "KIND", "NAME");
    const auto& entries = layout.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TMJVolumeLayout::Entry& entry = entries[i];
        std::string padding;
        // The last entry has no successor to measure against, so its padding stays blank, as it
        // does where two entries touch.
        if (i + 1 < entries.size()) {
            // Computed in signed 64 bits so that overlapping entries give a negative number and do
            // not wrap. Start 100 and length 20 with the next entry at 128 gives 8; with the next
            // at 110 it gives -10.
            int64_t gap = int64_t{entries[i + 1].start} - entry.start - entry.length;
            if (gap != 0) padding = TMBFormat("%qd", gap);
        }
        text += TMBFormat("%10u %10u %10@  %-16@ %@\n", entry.start, entry.length, padding, entry.kind, entry.name);
    }
    if (!layout.hasLayerBreak()) text += "Layer break: none (one layer)\n";
    if (showsGroups) {
        text += "Groups:\n";
        for (const TMJVolumeLayout::Group& group : layout.groups()) text += groupText(group);
    }
    const std::vector<TMJVolumeLayout::Problem> all = problems();
    if (all.empty()) return text + "Problems: none\n";
    text += TMBFormat("Problems: %lu\n", all.size());
    for (const TMJVolumeLayout::Problem& problem : all) text += problemText(problem);
    return text;
}

std::string TMJLayoutSummary::json() const {
    Json nodes = Json::array();
    for (const TMJVolumeLayout::Entry& entry : layout.entries())
        nodes.push_back(Json{{"start", entry.start}, {"length", entry.length}, {"kind", entry.kind}, {"name", entry.name}});
    Json errors = Json::array();
    for (const TMJVolumeLayout::Problem& problem : problems())
        errors.push_back(Json{{"type", TMJVolumeLayout::typeName(problem.type)},
                              {"text", problem.text},
                              {"node", problem.nodeName.empty() ? Json(nullptr) : Json(problem.nodeName)}});
    // The ordered JSON type keeps keys in the order written. Unlike the text, this form carries
    // neither the volume identifier, the padding nor the sector of a problem.
    Json summary{{"sectors", layout.totalSectors()}, {"nodes", nodes}, {"errors", errors}};
    // Without showsGroups the key is absent; a job that has no groups gets an empty array.
    if (showsGroups) {
        Json groups = Json::array();
        for (const TMJVolumeLayout::Group& group : layout.groups())
            groups.push_back(Json{{"name", group.name},
                                  {"placement", placementName(group.placement)},
                                  {"start", group.start ? Json(*group.start) : Json(nullptr)},
                                  {"length", group.length}});
        summary["groups"] = groups;
    }
    return summary.dump(2) + "\n";
}
