#pragma once
// One run of a volume's arrangement: preamble geometry and entry sectors, the placement passes over
// the layout tree, fixed offsets, the layer break and its limits, the postamble, reliability, the
// display tree and the checks, with every problem added to the volume's errors.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "TMBRef.h"
#include "TMBValue.h"

class TMBTransactionObject;
class TMBVirtualUDFVolume;
class TMBVirtualUDFNode;
class TMBVirtualUDFDirectory;
class TMBVirtualUDFDisplayGroup;
class TMBVirtualUDFFile;

class TMBVirtualUDFArrangement {
public:
    explicit TMBVirtualUDFArrangement(TMBVirtualUDFVolume* volume) : volume_(volume) {}
    void arrange();

    // The next arrangement identity (process-wide, never repeats).
    static uint64_t nextArrangementGeneration();

private:
    void reset();
    void layOutPreamble();
    void assignDirectorySectors(TMBVirtualUDFDirectory* directory, uint32_t& length);
    void assignFileEntrySectors(TMBVirtualUDFDirectory* directory, uint32_t& length);
    bool placementPass(uint32_t type);
    bool placeMovableNodes(const std::vector<TMBRef<TMBVirtualUDFNode>>& nodes, TMBVirtualUDFDisplayGroup* displayGroup,
                           uint32_t type, bool isTopLevel);
    bool takesTopLevelNode(TMBVirtualUDFNode* node, uint32_t type);
    bool placeMovableNode(TMBVirtualUDFNode* node);
    void placeFixedNodes();
    void collectFixedSegments(TMBVirtualUDFNode* node, std::vector<TMBRef<TMBVirtualUDFNode>>& segments);
    void placeFixedNode(TMBVirtualUDFNode* node);
    void checkFiles(TMBVirtualUDFDirectory* directory);
    void layOutPostamble();
    void applyLayerLimits();
    void markUnreliableNodes();
    bool recomputeDisplayGroup(TMBVirtualUDFDisplayGroup* group);
    void checkStreamSegments();
    void addNode(TMBVirtualUDFNode* node);
    bool isPlaced(TMBVirtualUDFNode* node) const;
    bool isLayerBreakPlaced() const;
    static std::vector<TMBRef<TMBVirtualUDFNode>> childrenOf(TMBVirtualUDFNode* node);

    TMBVirtualUDFVolume* volume_;
    TMBVirtualUDFDisplayGroup* rootDisplayGroup_ = nullptr;
    uint32_t cursor_ = 0;
    std::unordered_set<const TMBTransactionObject*> placed_;
    std::vector<TMBRef<TMBVirtualUDFNode>> volumeNodes_;
};
