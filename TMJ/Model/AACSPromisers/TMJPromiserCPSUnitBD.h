#pragma once
// The content of the CPS unit usage file (CPSUnit00001.cci): one CPS unit covering every title.
#include "TMJPromiserAACS.h"

class TMJPromiserCPSUnitBD : public TMJPromiserAACS {
    TMB_TRANSACTION_CLASS(TMJPromiserCPSUnitBD, TMJPromiserAACS)
public:
    static constexpr const char* fileTypeName = "CPSUnitUsageFile";
    static constexpr uint64_t usageFileByteLength = 2048;

    // promiserWithCounts:titleCount:inVirtualVolume: (inside the volume's open transaction).
    static TMBRef<TMJPromiserCPSUnitBD> promiserWithTitleCount(uint32_t titleCount, TMBVirtualUDFVolume& volume);
    // The file's bytes.
    static TMBValue::Bytes fileDataWithTitleCount(uint32_t titleCount);
};
