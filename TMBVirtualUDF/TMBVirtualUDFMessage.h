/*
 * Gives the volume library compile-time names for the messages it can report, so that code refers
 * to a constant instead of a raw key string. A constant carries only its key; the wording is
 * looked up at run time through TMBVirtualUDFStrings. The constants are grouped by the part of the
 * library that reports them, from arranging a virtual volume to reading discs and following links.
 */
#pragma once
// The volume library's messages, named after what they report; each holds the key
// of its text in TMBVirtualUDFStrings.
#include "TMBMessageKey.h"

// The key type is parameterised with this struct, which makes it a type of its own: a key
// belonging to another message struct cannot be passed to TMBVirtualUDFStrings::text by mistake.
// The string in a constant must match the one in the table exactly, so change both together and
// give a new message an unused number.
struct TMBVirtualUDFMessage {
    using Key = TMBMessageKey<TMBVirtualUDFMessage>;

    // Virtual volume: node kinds.
    static constexpr Key nodeTypeDirectory{"s.00018"};
    static constexpr Key nodeTypeGroup{"s.00019"};
    static constexpr Key nodeTypeLink{"s.00020"};
    static constexpr Key nodeTypeStreamFile{"s.00021"};
    static constexpr Key nodeTypeFile{"s.00022"};
    static constexpr Key nodeTypeFileSegment{"s.00023"};
    static constexpr Key nodeTypeLayerBreak{"s.00024"};
    static constexpr Key nodeTypeMirrorFile{"s.00025"};
    static constexpr Key nodeTypeVolumeEnd{"s.00026"};
    static constexpr Key nodeTypePostamble{"s.00027"};
    static constexpr Key nodeTypePreamble{"s.00028"};

    // Virtual volume: arrangement errors.
    static constexpr Key groupWithoutData{"s.00029"};
    // The text has three placeholders, filled in order: the two names, then the fixed sector as an
    // unsigned long.
    static constexpr Key overlapsFixedSector{"s.00030"};
    static constexpr Key unalignedFixedSector{"s.00031"};
    static constexpr Key firstNodesUnarranged{"s.00032"};
    static constexpr Key layer0NodesUnarranged{"s.00033"};
    static constexpr Key afterLayerBreakNodesUnarranged{"s.00034"};
    static constexpr Key layer1NodesUnarranged{"s.00035"};
    static constexpr Key lastNodesUnarranged{"s.00036"};
    static constexpr Key fileInNoGroup{"s.00037"};
    static constexpr Key layerBreakMoved{"s.00038"};
    static constexpr Key layer0TooLarge{"s.00039"};
    static constexpr Key layer1TooLarge{"s.00040"};
    static constexpr Key volumeTooLarge{"s.00041"};
    // The numbers do not follow the order of the groups; this one comes after s.00041. Only the
    // string links a constant to its text, so constants can be moved freely but not renumbered
    // alone.
    static constexpr Key segmentBeforeEarlierSegment{"s.00069"};
    // Takes the segment number before the file name, the reverse of unalignedFixedSector, where
    // the name comes first.
    static constexpr Key segmentNotGranular{"s.00070"};
    // Reports a file that needs more descriptors than one file entry may hold, the limit computed
    // by TMBVirtualUDFDescriptorWriter::maximumFileExtents. The arguments are the name, the needed
    // count and the limit.
    static constexpr Key tooManyExtents{"s.00100"};
    static constexpr Key onlyUdf250Writable{"s.00101"};
    static constexpr Key invalidSourceDateEpoch{"s.00114"};

    // Source volumes.
    static constexpr Key sourceSubfolderUnreadable{"s.00000"};
    static constexpr Key sourceFolderUnreadable{"s.00001"};
    static constexpr Key sourceVolumeUnopenable{"s.00017"};

    // UDF volumes.
    static constexpr Key extentTooLong{"s.00002"};
    static constexpr Key fileBeyondVolumeEnd{"s.00003"};
    static constexpr Key extentNotCreated{"s.00004"};
    static constexpr Key invalidDescriptor{"s.00005"};
    static constexpr Key unknownNameCompression{"s.00006"};
    static constexpr Key nameWithSlash{"s.00007"};
    static constexpr Key invalidOrLoopingEntry{"s.00008"};
    static constexpr Key unknownPartition{"s.00009"};
    static constexpr Key unalignedDataExtent{"s.00010"};
    static constexpr Key fileNotCreated{"s.00011"};
    static constexpr Key folderUnreadable{"s.00012"};
    static constexpr Key notUdfVolume{"s.00013"};
    static constexpr Key missingVolumeDescriptors{"s.00014"};
    static constexpr Key missingFileSet{"s.00015"};
    static constexpr Key invalidRootEntry{"s.00016"};
    static constexpr Key unreadableFileData{"s.00110"};
    static constexpr Key folderTooDeep{"s.00111"};
    static constexpr Key unreadablePartitionKind{"s.00112"};

    // UDF drivers.
    static constexpr Key driveReadinessUnknown{"s.00042"};
    static constexpr Key driveNotReady{"s.00043"};
    static constexpr Key dvdPhysicalFormatUnreadable{"s.00044"};
    static constexpr Key dvdCopyrightUnreadable{"s.00045"};
    static constexpr Key discInformationUnreadable{"s.00046"};
    static constexpr Key bdDiscInformationUnreadable{"s.00047"};
    static constexpr Key noDiscToUnmount{"s.00048"};
    static constexpr Key noUnmountTool{"s.00049"};
    static constexpr Key notBlockDevice{"s.00050"};
    static constexpr Key unmountRefused{"s.00051"};
    static constexpr Key driveGone{"s.00052"};
    static constexpr Key exclusiveUseRefused{"s.00053"};
    static constexpr Key exclusiveUseNotReleased{"s.00054"};
    static constexpr Key driveReleased{"s.00055"};
    static constexpr Key sectorsNotAddressable{"s.00056"};
    static constexpr Key readTimedOut{"s.00058"};
    static constexpr Key commandNotRun{"s.00059"};
    static constexpr Key driverFailure{"s.00060"};
    static constexpr Key commandNotCompleted{"s.00061"};
    static constexpr Key transferFailed{"s.00062"};
    static constexpr Key shortTransfer{"s.00063"};
    static constexpr Key driveUnopenable{"s.00064"};
    static constexpr Key deviceNotScsi{"s.00065"};
    static constexpr Key imageUnreadable{"s.00066"};
    static constexpr Key imageNotWritable{"s.00067"};
    static constexpr Key imageUnopenable{"s.00068"};
    static constexpr Key noBdOrDvd{"s.00113"};

    // Source folders: symbolic links.
    static constexpr Key linkTargetMissing{"s.00071"};
    static constexpr Key linkOutsideSource{"s.00072"};
    // A folder that leads back into one containing it would otherwise be walked without end.
    static constexpr Key linkLoop{"s.00073"};
    static constexpr Key linkLeadsToItself{"s.00115"};
    // Source folders: items that are neither file nor folder.
    static constexpr Key specialFileLeftOut{"s.00116"};
};
