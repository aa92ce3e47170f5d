/*
 * Flattens the nodes of a volume into entries sorted by start sector, so that a sector or byte
 * offset can be traced back to the node that holds it. Both constructors read the entries first
 * and then the problems; only the one that is given its problems also measures the groups of the
 * root group. Lookups are binary searches and depend on the order addEntries() leaves behind.
 */
#include "TMJVolumeLayout.h"

#include <algorithm>

#include "TMBFormat.h"
#include "TMBVirtualUDFFile.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFVolume.h"

namespace {
// Calls `visit` with every file segment below a node of the layout tree.
template <class Visit>
void forEachSegment(TMBVirtualUDFNode& node, const Visit& visit) {
    if (node.asFileSegment()) return visit(node);
    if (TMBVirtualUDFFile* file = node.asFile()) {
        for (std::size_t i = 0, count = file->countOfFileSegments(); i < count; ++i) visit(*file->objectInFileSegmentsAtIndex(i));
        return;
    }
    // The group and directory tests do not exclude each other: a node that answers to both has
    // both child lists walked. A node that is neither of these, nor a file or segment, adds
    // nothing.
    if (TMBVirtualUDFGroup* group = node.asGroup())
        for (const TMBRef<TMBVirtualUDFNode>& child : group->groupChildren()) forEachSegment(*child, visit);
    if (TMBVirtualUDFDirectory* directory = node.asDirectory())
        for (const TMBRef<TMBVirtualUDFChild>& child : directory->directoryChildren()) forEachSegment(*child, visit);
}
}  // namespace

TMJVolumeLayout::TMJVolumeLayout(TMBVirtualUDFVolume& volume) {
    addEntries(volume);
    for (const TMBErrorRef& error : volume.arrangementErrors()) addProblem(*error);
}

TMJVolumeLayout::TMJVolumeLayout(TMBVirtualUDFVolume& volume, const std::vector<TMBErrorRef>& problems) {
    addEntries(volume);
    for (const TMBErrorRef& error : problems) addProblem(*error);
    addGroups(volume);
}

void TMJVolumeLayout::addEntries(TMBVirtualUDFVolume& volume) {
    totalSectors_ = volume.totalSectors();
    for (std::size_t i = 0, count = volume.countOfVolumeNodes(); i < count; ++i) {
        TMBRef<TMBVirtualUDFNode> node = volume.objectInVolumeNodesAtIndex(i);
        Entry entry{node->sectorStart(), node->sectorLength(), node->nodeType(), {}};
        if (TMBVirtualUDFFileSegment* segment = node->asFileSegment()) {
            entry.kind = kindOfSegment(*segment);
            entry.name = pathOfNode(*segment);
        }
        hasLayerBreak_ = hasLayerBreak_ || node->asLayerBreak();
        entries_.push_back(std::move(entry));
    }
    // At the same start the shorter entry comes first, so an empty node stands before the one with
    // data there. With 100+0 and 100+50 (start+length), a search for sector 100 meets the
    // 50-sector entry first.
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.start != b.start ? a.start < b.start : a.length < b.length;
    });
}

void TMJVolumeLayout::addProblem(const TMBError& error) {
    Problem problem{static_cast<uint32_t>(error.objectForKey(TMBVirtualUDFVolume::errorTypeKey).uint64Value()),
                    error.localizedDescription(), {}, std::nullopt};
    // A missing name stays empty and a missing sector stays unset; 0 would read as a real sector.
    const TMBValue& nodeName = error.objectForKey(TMBVirtualUDFVolume::errorNodeNameKey);
    if (nodeName.isString()) problem.nodeName = nodeName.stringValue();
    const TMBValue& sector = error.objectForKey(TMBVirtualUDFVolume::errorSectorStartKey);
    if (sector.isNumber()) problem.sectorStart = static_cast<uint32_t>(sector.uint64Value());
    problems_.push_back(std::move(problem));
}

void TMJVolumeLayout::addGroups(TMBVirtualUDFVolume& volume) {
    for (const TMBRef<TMBVirtualUDFNode>& child : volume.rootGroup()->groupChildren()) {
        TMBVirtualUDFGroup* group = child->asGroup();
        if (!group) continue;
        Group shown{group->groupPath(), group->nodePlacement(), std::nullopt, 0};
        uint32_t end = 0;
        forEachSegment(*group, [&](const TMBVirtualUDFNode& segment) {
            // An empty segment occupies no sector, so its start must not stretch the group. The
            // length runs from the lowest start to the highest end and therefore includes gaps
            // between the segments.
            if (segment.sectorLength() == 0) return;
            shown.start = std::min(shown.start.value_or(segment.sectorStart()), segment.sectorStart());
            end = std::max(end, segment.sectorEnd());
        });
        if (shown.start) shown.length = end - *shown.start;
        groups_.push_back(std::move(shown));
    }
}

std::string TMJVolumeLayout::typeName(uint32_t type) {
    switch (type) {
    case TMBVirtualUDFVolume::errorNotice: return "notice";
    case TMBVirtualUDFVolume::errorWarning: return "warning";
    case TMBVirtualUDFVolume::errorError: return "error";
    case TMBVirtualUDFVolume::errorDisaster: return "disaster";
    default: return TMBFormat("type %u", type);
    }
}

const TMJVolumeLayout::Entry* TMJVolumeLayout::entryAtSector(uint32_t sector) const {
    // Finds the first entry that starts after the sector, then walks back over empty entries to
    // the nearest one with a length. With entries 0+32, 32+0 and 40+10, sector 35 passes 32+0, is
    // not inside 0+32 and ends as a gap. Comparing sector - start with the length avoids the
    // overflow that start + length could have.
    auto after = std::upper_bound(entries_.begin(), entries_.end(), sector,
                                  [](uint32_t s, const Entry& entry) { return s < entry.start; });
    while (after != entries_.begin()) {
        --after;
        if (sector >= after->start && sector - after->start < after->length) return &*after;
        if (after->length > 0) break;
    }
    return nullptr;
}

std::string TMJVolumeLayout::placeOfByteOffset(uint64_t byteOffset) const {
    const uint64_t sector = byteOffset / TMBVirtualUDFNode::sectorSize;
    // A sector number beyond 32 bits is not looked up, because cutting it down could hit an
    // unrelated entry.
    const Entry* entry = sector <= UINT32_MAX ? entryAtSector(static_cast<uint32_t>(sector)) : nullptr;
    if (!entry) return TMBFormat("sector %qu", sector);
    return TMBFormat("%@ (sector %qu)", entry->name.empty() ? entry->kind : entry->name, sector);
}

std::string TMJVolumeLayout::kindOfSegment(TMBVirtualUDFFileSegment& segment) {
    TMBRef<TMBVirtualUDFFile> file = segment.segmentedFile();
    // The number is added only when the file has several segments; it counts from 1, and the
    // segment is found by identity, not by its sectors.
    if (!file || file->countOfFileSegments() < 2) return file ? file->nodeType() : segment.nodeType();
    for (std::size_t i = 0, count = file->countOfFileSegments(); i < count; ++i)
        if (file->objectInFileSegmentsAtIndex(i).get() == &segment) return TMBFormat("%@[%lu]", file->nodeType(), i + 1);
    return file->nodeType();
}

std::string TMJVolumeLayout::pathOfNode(TMBVirtualUDFNode& node) {
    TMBVirtualUDFChild* child = node.asChild();
    TMBRef<TMBVirtualUDFFile> file;
    if (TMBVirtualUDFFileSegment* segment = node.asFileSegment()) {
        // The outer reference keeps the file alive while the plain child pointer is used below.
        file = segment->segmentedFile();
        child = file.get();
    }
    if (!child) return node.nodeName();
    TMBRef<TMBVirtualUDFDirectory> parent = child->directoryParent();
    return TMBFormat("%@/%@", parent ? parent->directoryPath() : std::string(), child->outputNodeName());
}
