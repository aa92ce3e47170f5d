#pragma once
// The BD layout of a job's virtual volume: the three AACS groups (first, right behind the layer
// break, last), the order of the navigation, stream and backup files in the root group, the layer
// count and layer break chosen from the media's capacity, and the rearrangement every commit runs.
// Arrangement problems become the job's temporary reportable errors.
#include <array>
#include <cstdint>

#include "TMBVirtualUDFGroup.h"
#include "TMJAacsInputs.h"

class TMJAuthoringInfo;
class TMJModel;
class TMBVirtualUDFVolume;

class TMJBdmvArrangement {
public:
    static constexpr const char* firstGroupName = "AACS.0";
    static constexpr const char* afterLayerBreakGroupName = "AACS.2";
    static constexpr const char* lastGroupName = "AACS.1";
    // Stream segments that are not a file's last are whole multiples of this many sectors when AACS
    // is applied (its hash units).
    static constexpr uint32_t aacsStreamGranularity = 96;

    TMJBdmvArrangement(TMJAuthoringInfo& info, TMJModel& model);

    // arrangeVirtualVolumeInitiallyInModel: the groups, the root order, edited files, the layer choice.
    // False when a group cannot be made.
    bool arrangeInitially();
    // rearrangeVirtualVolumeInModel: empties and refills the AACS directories and groups and arranges
    // the volume; false (with a disaster of the job) when the AACS groups are missing.
    bool rearrange();

    // The three AACS groups in the order first, after the layer break, last; null entries when missing.
    static std::array<TMBRef<TMBVirtualUDFGroup>, 3> aacsGroups(const TMBVirtualUDFVolume& volume);

private:
    bool makeAacsGroups();
    void orderRootGroup();
    void appendSegmentsOfFile(const TMBRef<TMBVirtualUDFChild>& file, std::vector<TMBRef<TMBVirtualUDFNode>>& nodes) const;
    // addSortedFilesFromDirectory:toRootNodes: the segments of the directory's files, by name.
    void addSortedFilesFromDirectory(const TMBRef<TMBVirtualUDFDirectory>& directory, std::vector<TMBRef<TMBVirtualUDFNode>>& nodes) const;
    void chooseLayers();
    void placeLayerBreakBefore(TMBVirtualUDFNode* segment);
    void emptyAacsContent(const std::array<TMBRef<TMBVirtualUDFGroup>, 3>& groups);
    void addArrangementErrors();
    void addTemporaryError(uint32_t type, const std::string& text);
    // What the AACS files take from the job: its titles, ISAN, managed copy address and layers.
    TMJAacsInputs aacsInputs() const;

    TMJAuthoringInfo& info_;
    TMJModel& model_;
    TMBVirtualUDFVolume& volume_;
};
