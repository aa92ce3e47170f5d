/*
 * Classifies a medium by its profile code and capacity. mediaWithProfile fills in the stored
 * values, and the profile tests are static so that drives and checks can also ask about a bare
 * code.
 */
#include "TMJBurnMedia.h"

#include "TMBFormat.h"

TMJBurnMedia TMJBurnMedia::mediaWithProfile(uint32_t profileCode, const std::string& profile, uint32_t sectors,
                                            uint32_t freeSectors, bool blank) {
    TMJBurnMedia media;
    media.profileCode = profileCode;
    media.profile = profile;
    media.sectors = sectors;
    media.freeSectors = freeSectors;
    media.blank = blank;
    media.rewritable = isRewritableProfile(profileCode);
    // BD profiles do not tell the layer count, so the capacity does: 12219392 sectors give 1
    // layer, 24438784 give 2. DVD kinds are told by profile alone, and a pseudo-medium keeps the
    // default of 1.
    if (isBDProfile(profileCode)) media.layers = sectors >= minimumDualLayerBDSectors ? 2 : 1;
    else if (isDualLayerDVDProfile(profileCode)) media.layers = 2;
    return media;
}

bool TMJBurnMedia::isBDProfile(uint32_t profileCode) { return profileCode >= 0x40 && profileCode <= 0x43; }

bool TMJBurnMedia::isDVDProfile(uint32_t profileCode) {
    return (profileCode >= 0x10 && profileCode <= 0x16) || profileCode == 0x1a || profileCode == 0x1b ||
           profileCode == 0x2a || profileCode == 0x2b;
}

// Narrower than the kind tests: 0x10, 0x40 and 0x42 count as DVD or BD but are not accepted for
// burning.
bool TMJBurnMedia::isWritableProfile(uint32_t profileCode) {
    switch (profileCode) {
    case 0x11: case 0x12: case 0x13: case 0x14: case 0x15: case 0x16:
    case 0x1a: case 0x1b: case 0x2a: case 0x2b:
    case 0x41: case 0x43:
    case pseudoProfile:
        return true;
    default:
        return false;
    }
}

bool TMJBurnMedia::isRewritableProfile(uint32_t profileCode) {
    // 0x14 can be erased but not overwritten in place, so it is rewritable here yet has to be
    // blank before a burn.
    return isOverwritableProfile(profileCode) || profileCode == 0x14;
}

bool TMJBurnMedia::isOverwritableProfile(uint32_t profileCode) {
    switch (profileCode) {
    case 0x12: case 0x13: case 0x1a: case 0x2a: case 0x43: case pseudoProfile:
        return true;
    default:
        return false;
    }
}

bool TMJBurnMedia::isDualLayerDVDProfile(uint32_t profileCode) {
    return profileCode == 0x15 || profileCode == 0x16 || profileCode == 0x2a || profileCode == 0x2b;
}

uint32_t TMJBurnMedia::diameterCm() const {
    // Compares one layer, not the whole disc: 4173824 sectors on two layers give 2086912 each,
    // hence 12 cm, while 714544 on one layer give 8 cm. Anything but a DVD is 12.
    return isDVD() && layer0Sectors() < minimumLayerSectors12Cm ? 8 : 12;
}

std::string TMJBurnMedia::summary() const {
    if (isPseudo()) return profile;
    return TMBFormat("%@, %lu %@, %lu cm", profile, layers, layers == 1 ? "layer" : "layers", diameterCm());
}
