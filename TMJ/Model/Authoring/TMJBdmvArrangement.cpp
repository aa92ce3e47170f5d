/*
 * Builds the order of the root group that decides where everything lands on a BD volume, and
 * arranges the volume around the AACS files. The initial run makes three AACS groups, fills the
 * root group, arranges, lets edited files be swapped in, arranges again and then picks the layer
 * count and layer break. Each arrangement empties the AACS directories and groups, lays the volume
 * out without them and, when encryption is on, has the AACS files made and lays it out once more.
 * The directories are read from the authoring information, so they must be set there first.
 */
#include "TMJBdmvArrangement.h"

#include <algorithm>

#include "TMBVirtualUDFFile.h"
#include "TMBVirtualUDFFileSegment.h"
#include "TMBVirtualUDFVolume.h"
#include "TMDIndexFile.h"
#include "TMJAacsFiles.h"
#include "TMJAuthoringInfo.h"
#include "TMJModel.h"
#include "TMJStrings.h"

namespace {
using Node = TMBVirtualUDFNode;

// Identity is compared through mutableSelf() on both sides rather than by plain address. A node
// without a parent is a child of no group.
bool isChildOf(const TMBVirtualUDFNode& node, const TMBVirtualUDFGroup& group) {
    TMBRef<TMBVirtualUDFNode> parent = node.groupParent();
    return parent && parent->mutableSelf() == group.mutableSelf();
}

// Null entries in the list are skipped, so an unset directory matches nothing.
bool isOneOf(const TMBVirtualUDFNode& node, const std::vector<TMBRef<TMBVirtualUDFDirectory>>& directories) {
    return std::any_of(directories.begin(), directories.end(),
                       [&](const TMBRef<TMBVirtualUDFDirectory>& d) { return d && d->mutableSelf() == node.mutableSelf(); });
}
}  // namespace

// The virtual volume is dereferenced here, so it must exist already. All three members are plain
// references: the arrangement must not outlive them.
TMJBdmvArrangement::TMJBdmvArrangement(TMJAuthoringInfo& info, TMJModel& model)
    : info_(info), model_(model), volume_(*info.virtualVolume()) {}

// The array follows the placement on the disc, not the digits in the names: AACS.0, AACS.2,
// AACS.1.
std::array<TMBRef<TMBVirtualUDFGroup>, 3> TMJBdmvArrangement::aacsGroups(const TMBVirtualUDFVolume& volume) {
    return {volume.groupForPath(std::string("/") + firstGroupName), volume.groupForPath(std::string("/") + afterLayerBreakGroupName),
            volume.groupForPath(std::string("/") + lastGroupName)};
}

bool TMJBdmvArrangement::makeAacsGroups() {
    TMBRef<TMBVirtualUDFGroup> root = volume_.rootGroup();
    const std::pair<const char*, uint32_t> groups[] = {{firstGroupName, Node::placementFirst},
                                                       {afterLayerBreakGroupName, Node::placementAfterLayerBreak},
                                                       {lastGroupName, Node::placementLast}};
    for (const auto& [name, placement] : groups) {
        TMBRef<TMBVirtualUDFGroup> group = TMBVirtualUDFGroup::groupWithGroupName(name, root.get());
        if (!group) return false;
        group->setNodePlacement(placement);
    }
    return true;
}

// A null child or a directory gives a count of 0, so nothing is added and the null file is not
// touched.
void TMJBdmvArrangement::appendSegmentsOfFile(const TMBRef<TMBVirtualUDFChild>& child, std::vector<TMBRef<Node>>& nodes) const {
    TMBVirtualUDFFile* file = child ? child->asFile() : nullptr;
    for (std::size_t i = 0, count = file ? file->countOfFileSegments() : 0; i < count; ++i) nodes.push_back(file->objectInFileSegmentsAtIndex(i));
}

// Takes only files directly in the directory and skips subdirectories. Sorting by name makes the
// disc order independent of the order of the children, and the segments of one file stay together.
void TMJBdmvArrangement::addSortedFilesFromDirectory(const TMBRef<TMBVirtualUDFDirectory>& directory, std::vector<TMBRef<Node>>& nodes) const {
    std::vector<TMBRef<TMBVirtualUDFChild>> files;
    for (const TMBRef<TMBVirtualUDFChild>& child : directory->directoryChildren())
        if (child->asFile()) files.push_back(child);
    std::stable_sort(files.begin(), files.end(),
                     [](const TMBRef<TMBVirtualUDFChild>& a, const TMBRef<TMBVirtualUDFChild>& b) { return a->compareUsingNodeName(b.get()) < 0; });
    for (const TMBRef<TMBVirtualUDFChild>& file : files) appendSegmentsOfFile(file, nodes);
}

// The full list is gathered before the root group is emptied, because the AACS groups are looked
// up by path under the root.
void TMJBdmvArrangement::orderRootGroup() {
    TMBRef<TMBVirtualUDFGroup> root = volume_.rootGroup();
    std::vector<TMBRef<Node>> nodes;
    for (const TMBRef<TMBVirtualUDFGroup>& group : aacsGroups(volume_)) nodes.push_back(group);
    TMBRef<TMBVirtualUDFDirectory> bdmv = info_.bdmvDirectory();
    appendSegmentsOfFile(bdmv->childForNodeName("index.bdmv"), nodes);
    appendSegmentsOfFile(bdmv->childForNodeName("MovieObject.bdmv"), nodes);
    addSortedFilesFromDirectory(info_.playlistDirectory(), nodes);
    addSortedFilesFromDirectory(info_.clipInfoDirectory(), nodes);
    // These directories enter as single nodes, while the files above enter segment by segment.
    nodes.push_back(info_.auxDataDirectory());
    nodes.push_back(info_.metaDirectory());
    // Stream segments become direct children of the root group, which lets chooseLayers put the
    // layer break between two of them.
    addSortedFilesFromDirectory(info_.streamDirectory(), nodes);
    nodes.push_back(info_.bdjoDirectory());
    nodes.push_back(info_.jarDirectory());
    nodes.push_back(info_.bdmvBackupDirectory());
    // Of these three, only the certificate directory is inserted below. BDMV is already present
    // through its parts, and AACS is represented by its groups.
    const std::vector<TMBRef<TMBVirtualUDFDirectory>> placedLater{bdmv, info_.certificateDirectory(), info_.aacsDirectory()};
    for (const TMBRef<TMBVirtualUDFChild>& child : volume_.rootDirectory()->directoryChildren())
        if (!isOneOf(*child, placedLater)) nodes.push_back(child);
    nodes.push_back(info_.certificateDirectory());
    // The break starts out behind everything; chooseLayers moves it once sector positions are
    // known.
    nodes.push_back(volume_.layerBreak());
    while (root->countOfGroupChildren() > 0) root->removeObjectFromGroupChildrenAtIndex(root->countOfGroupChildren() - 1);
    for (const TMBRef<Node>& node : nodes) root->insertObjectInGroupChildrenAtIndex(node, root->countOfGroupChildren());
}

// The groups must exist before the root order and rearrange look them up. The second rearrange is
// needed because swapped files can differ in length, and chooseLayers relies on current sector
// positions.
bool TMJBdmvArrangement::arrangeInitially() {
    if (!makeAacsGroups()) return false;
    orderRootGroup();
    rearrange();
    info_.replaceOrRestoreEditedFiles();
    rearrange();
    chooseLayers();
    return true;
}

// With locked offsets the break takes over the segment's sector and keeps its place in the group.
// Otherwise it is moved to just before the segment, or to the end when the segment is null.
void TMJBdmvArrangement::placeLayerBreakBefore(TMBVirtualUDFNode* segment) {
    TMBRef<TMBVirtualUDFGroup> root = volume_.rootGroup();
    TMBRef<TMBVirtualUDFLayerBreak> layerBreak = volume_.layerBreak();
    if (segment && volume_.areSectorOffsetsLocked() && segment->hasSectorOffset()) {
        layerBreak->setSectorOffset(segment->sectorOffset());
        return;
    }
    layerBreak->setHasSectorOffset(false);
    // Removal comes before the search so that the index fits the shortened list. Moving the break
    // in A, break, B, C to before C finds C at 2 and gives A, B, break, C; an index of 3 would put
    // it behind C.
    root->removeGroupChild(layerBreak.get());
    std::size_t index = root->countOfGroupChildren();
    // Setting index to i also ends the loop. Without a match it keeps pointing at the end.
    for (std::size_t i = 0; segment && i < index; ++i)
        if (root->objectInGroupChildrenAtIndex(i)->mutableSelf() == segment->mutableSelf()) index = i;
    root->insertObjectInGroupChildrenAtIndex(layerBreak, index);
}

void TMJBdmvArrangement::chooseLayers() {
    TMBRef<TMBVirtualUDFGroup> root = volume_.rootGroup();
    // The count is raised here but not lowered. On BD, 13000000 sectors exceed the 12200000 of one
    // layer and lead to two; the limit is read again below because it depends on the layer count.
    if (info_.mediaLayerCount() < 2 && volume_.totalSectors() > volume_.maximumLayerSectors()) {
        info_.setMediaLayerCount(2);
        root->removeGroupChild(volume_.layerBreak().get());
        rearrange();
    }
    TMBRef<Node> lastWithinLayer;
    // Finds the last root segment that starts within the first layer. With a limit of 12200000 and
    // segments starting at 9000000, 12000000 and 14000000, the one at 12000000 is chosen, so the
    // break falls before it and it is not cut.
    for (const TMBRef<Node>& node : volume_.volumeNodes()) {
        if (!node->asFileSegment()) continue;
        if (node->sectorStart() > volume_.maximumLayerSectors()) break;
        // Segments inside directories or groups are passed over, since placeLayerBreakBefore
        // searches only the direct children of the root.
        if (isChildOf(*node, *root)) lastWithinLayer = node;
    }
    placeLayerBreakBefore(lastWithinLayer.get());
    rearrange();
}

void TMJBdmvArrangement::emptyAacsContent(const std::array<TMBRef<TMBVirtualUDFGroup>, 3>& groups) {
    TMBRef<TMBVirtualUDFDirectory> aacs = info_.aacsDirectory();
    TMBRef<TMBVirtualUDFDirectory> duplicate = info_.aacsBackupDirectory();
    while (duplicate->countOfDirectoryChildren() > 0) duplicate->removeObjectFromDirectoryChildrenAtIndex(duplicate->countOfDirectoryChildren() - 1);
    // DUPLICATE stays where it is (first) rather than leaving and coming back: its path stays registered.
    for (std::size_t i = aacs->countOfDirectoryChildren(); i-- > 0;)
        if (aacs->objectInDirectoryChildrenAtIndex(i)->mutableSelf() != duplicate->mutableSelf()) aacs->removeObjectFromDirectoryChildrenAtIndex(i);
    // Applies only when DUPLICATE was not among the children and nothing was kept above.
    if (aacs->countOfDirectoryChildren() == 0) aacs->insertObjectInDirectoryChildrenAtIndex(duplicate, 0);
    for (const TMBRef<TMBVirtualUDFGroup>& group : groups)
        while (group->countOfGroupChildren() > 0) group->removeObjectFromGroupChildrenAtIndex(group->countOfGroupChildren() - 1);
}

void TMJBdmvArrangement::addTemporaryError(uint32_t type, const std::string& text) {
    model_.addTemporaryReportableError(TMJModel::reportableErrorWithType(type, text));
}

void TMJBdmvArrangement::addArrangementErrors() {
    for (const TMBRef<TMBError>& error : volume_.arrangementErrors()) model_.addTemporaryReportableError(error);
}

// Errors are cleared first, so after several passes only those of the last one remain.
bool TMJBdmvArrangement::rearrange() {
    model_.clearTemporaryReportableErrors();
    const std::array<TMBRef<TMBVirtualUDFGroup>, 3> groups = aacsGroups(volume_);
    // emptyAacsContent dereferences the groups and both directories without a check, so this test
    // has to come first.
    if (std::any_of(groups.begin(), groups.end(), [](const TMBRef<TMBVirtualUDFGroup>& g) { return !g; }) || !info_.aacsDirectory() ||
        !info_.aacsBackupDirectory()) {
        addTemporaryError(TMBVirtualUDFVolume::errorDisaster, TMJStrings::table().text(TMJMessage::aacsDirectoriesNotFound));
        return false;
    }
    emptyAacsContent(groups);
    // Resets the granularity an earlier pass may have left, so that the first layout is made
    // without the AACS rule.
    volume_.setStreamGranularity(0);
    volume_.rearrangeVolumeNodes();
    if (!info_.hasMediaEncryption()) {
        addArrangementErrors();
        return true;
    }
    std::string problem;
    if (!TMJAacsFiles::makeInVolume(volume_, aacsInputs(), &problem)) {
        // Removes whatever was made before the failure and arranges again, so the volume is left
        // laid out without AACS files.
        emptyAacsContent(groups);
        volume_.rearrangeVolumeNodes();
        addArrangementErrors();
        addTemporaryError(TMBVirtualUDFVolume::errorDisaster, TMJStrings::table().text(TMJMessage::aacsFilesNotCreated) + " " + problem);
        return false;
    }
    // Must precede the second arrangement, which applies it and places the new files. A piece of
    // 960 sectors (10 × 96) is allowed anywhere, one of 1000 only as a file's last.
    volume_.setStreamGranularity(aacsStreamGranularity);
    volume_.rearrangeVolumeNodes();
    addArrangementErrors();
    return true;
}

// Without content or an index file, the title fields keep the defaults of TMJAacsInputs.
TMJAacsInputs TMJBdmvArrangement::aacsInputs() const {
    TMJAacsInputs inputs;
    TMBRef<TMDContent> content = model_.bdmvContent();
    if (TMBRef<TMDIndexFile> index = content ? content->indexFile() : nullptr) {
        inputs.titleCount = static_cast<uint32_t>(index->countOfTitles());
        inputs.hasFirstPlayTitle = index->firstPlayTitle() != nullptr;
        inputs.hasTopMenuTitle = index->topMenuTitle() != nullptr;
    }
    inputs.volumeISAN = info_.volumeISAN();
    inputs.managedCopyURI = info_.managedCopyURI();
    inputs.layerCount = info_.mediaLayerCount();
    return inputs;
}
