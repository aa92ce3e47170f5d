#pragma once
// Base of every node of a virtual volume: a named, placed piece of the volume (directory, file,
// segment, group, break, amble) with its position in sectors, its placement and fixed offset.
#include <cstdint>
#include <string>

#include "TMBTransactionObject.h"
#include "TMBVirtualUDFMessage.h"

class TMBVirtualUDFVolume;
class TMBVirtualUDFChild;
class TMBVirtualUDFDirectory;
class TMBVirtualUDFGroup;
class TMBVirtualUDFDisplayGroup;
class TMBVirtualUDFDisplayLink;
class TMBVirtualUDFFile;
class TMBVirtualUDFPromiseFile;
class TMBVirtualUDFSourceFile;
class TMBVirtualUDFVolumeFile;
class TMBVirtualUDFMirrorFile;
class TMBVirtualUDFFileSegment;
class TMBVirtualUDFLayerBreak;
class TMBVirtualUDFVolumeBreak;
class TMBVirtualUDFVolumePreamble;
class TMBVirtualUDFVolumePostamble;

class TMBVirtualUDFNode : public TMBTransactionObject {
    TMB_TRANSACTION_CLASS(TMBVirtualUDFNode, TMBTransactionObject)
public:
    static constexpr uint32_t sectorSize = 2048;
    enum Placement : uint32_t {
        placementDefault = 0, placementPreamble = 1, placementPostamble = 2, placementFirst = 3, placementFixed = 4,
        placementLayer0 = 5, placementAfterLayerBreak = 6, placementLayer1 = 7, placementLast = 8
    };


    TMB_PROPERTY_SLOT_(volume)
    TMB_PROPERTY_SLOT_(hasSectorOffset)
    TMB_DECLARE_PROPERTY(TMBValue, volume)
    TMBRef<TMBVirtualUDFVolume> volume() const;
    void setVolume(const TMBRef<TMBVirtualUDFVolume>& volume);
    TMB_OBJECT_PROPERTY_READONLY(TMBVirtualUDFNode, groupParent, GroupParent)
    TMB_PROPERTY(std::string, nodeName, NodeName)
    TMB_PROPERTY(std::string, nodeType, NodeType)
    TMB_PROPERTY(uint32_t, nodePlacement, NodePlacement)
    TMB_PROPERTY(uint32_t, sectorStart, SectorStart)
    TMB_PROPERTY_READONLY(uint32_t, sectorLength, SectorLength)
    TMB_PROPERTY_READONLY(uint32_t, sectorOffset, SectorOffset)
    TMB_PROPERTY(bool, isSectorOffsetUnreliable, IsSectorOffsetUnreliable)

    // Type queries: null on the base class, the node itself on the class (and subclasses) named.
    virtual TMBVirtualUDFChild* asChild() { return nullptr; }
    virtual TMBVirtualUDFDirectory* asDirectory() { return nullptr; }
    virtual TMBVirtualUDFGroup* asGroup() { return nullptr; }
    virtual TMBVirtualUDFDisplayGroup* asDisplayGroup() { return nullptr; }
    virtual TMBVirtualUDFFile* asFile() { return nullptr; }
    virtual TMBVirtualUDFPromiseFile* asPromiseFile() { return nullptr; }
    virtual TMBVirtualUDFSourceFile* asSourceFile() { return nullptr; }
    virtual TMBVirtualUDFVolumeFile* asVolumeFile() { return nullptr; }
    virtual TMBVirtualUDFMirrorFile* asMirrorFile() { return nullptr; }
    virtual TMBVirtualUDFFileSegment* asFileSegment() { return nullptr; }
    virtual TMBVirtualUDFLayerBreak* asLayerBreak() { return nullptr; }
    virtual TMBVirtualUDFVolumeBreak* asVolumeBreak() { return nullptr; }
    virtual TMBVirtualUDFVolumePreamble* asVolumePreamble() { return nullptr; }
    virtual TMBVirtualUDFVolumePostamble* asVolumePostamble() { return nullptr; }
    virtual TMBVirtualUDFDisplayLink* asDisplayLink() { return nullptr; }

    virtual void setSectorLength(uint32_t sectorLength) { setPrimitiveSectorLength(sectorLength); }
    uint32_t sectorEnd() const { return sectorStart() + sectorLength(); }

    // Fixed offsets: only nodes that can carry one (segments, the layer break) accept them.
    virtual bool canSetSectorOffset() const { return false; }
    TMB_DECLARE_PROPERTY(bool, hasSectorOffset)
    virtual bool hasSectorOffset() const;
    void setSectorOffset(uint32_t sectorOffset);
    void setHasSectorOffset(bool hasSectorOffset);

    // Moves the node to the end of another group's children (checked insertion).
    void setGroupParent(TMBVirtualUDFGroup* group);

    // Sorting: -1, 0 or 1.
    int compareUsingSectorStart(const TMBObject* other) const;
    int compareUsingSectorOffset(const TMBObject* other) const;
    int compareUsingNodeName(const TMBObject* other) const;

    std::string description() const override;

protected:
    // initWithVolume:nodeName:nodeType: on a pair created by the caller; false for a name with "/".
    bool initWithVolume(TMBVirtualUDFVolume* volume, const std::string& nodeName,
                        TMBVirtualUDFMessage::Key nodeType);
    std::string baseDescription() const;
    static std::string pointerText(const void* pointer);
    // The mutable twin of the volume's tree root, for creating nodes in it.
    static const TMBTransactionObject* rootOf(TMBVirtualUDFVolume* volume);

};

using TMBVirtualUDFNodeRef = TMBRef<TMBVirtualUDFNode>;
