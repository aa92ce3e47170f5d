#pragma once
// What a drive tells of the medium it holds, in the terms the burn checks use: its MMC profile, kind
// (BD, DVD or a stdio: pseudo-medium), layers, diameter, capacity and free space in 2048-byte sectors,
// and whether it is blank or can be written again.
#include <cstdint>
#include <string>

struct TMJBurnMedia {
    // libburn's profile of a stdio: pseudo-drive (a file or a block device).
    static constexpr uint32_t pseudoProfile = 0xFFFF;
    // A BD medium with at least this many sectors has two layers.
    static constexpr uint32_t minimumDualLayerBDSectors = 15000001;
    // A DVD layer below this many sectors is an 8 cm disc.
    static constexpr uint32_t minimumLayerSectors12Cm = 2000000;

    uint32_t profileCode = 0;
    std::string profile;  // libburn's name of the profile ("BD-R sequential recording", "stdio file")
    uint32_t layers = 1;
    uint32_t sectors = 0;      // the medium's capacity
    uint32_t freeSectors = 0;  // what a burn may write from sector 0 on
    bool blank = false;
    bool rewritable = false;

    // The medium's description from the drive's answers. `layers` and the diameter follow from the
    // profile and the capacity.
    static TMJBurnMedia mediaWithProfile(uint32_t profileCode, const std::string& profile, uint32_t sectors,
                                         uint32_t freeSectors, bool blank);

    static bool isBDProfile(uint32_t profileCode);
    static bool isDVDProfile(uint32_t profileCode);
    // Profiles libburn burns: BD-R, BD-RE, DVD-R(W), DVD+R(W), their dual-layer kinds, DVD-RAM.
    static bool isWritableProfile(uint32_t profileCode);
    // Media that can be written again: overwritten (BD-RE, DVD+RW, DVD-RAM, restricted-overwrite DVD-RW,
    // a pseudo-medium) or erased (sequential DVD-RW).
    static bool isRewritableProfile(uint32_t profileCode);
    // Media written from sector 0 on whatever they hold.
    static bool isOverwritableProfile(uint32_t profileCode);
    static bool isDualLayerDVDProfile(uint32_t profileCode);

    bool isBD() const { return isBDProfile(profileCode); }
    bool isDVD() const { return isDVDProfile(profileCode); }
    bool isPseudo() const { return profileCode == pseudoProfile; }
    // 12 or 8 (a DVD whose layers hold fewer than 2000000 sectors).
    uint32_t diameterCm() const;
    // The sectors of layer 0: the capacity shared evenly by the layers.
    uint32_t layer0Sectors() const { return sectors / (layers == 0 ? 1 : layers); }
    // "BD-R sequential recording, 1 layer, 12 cm" (a pseudo-medium has only its profile).
    std::string summary() const;
};
