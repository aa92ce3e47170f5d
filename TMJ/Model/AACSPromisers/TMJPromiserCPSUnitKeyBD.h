#pragma once
// The content of the CPS unit key file (Unit_Key_RO.inf): the CPS unit of every title, the first play
// and top menu flags; the unit key block behind it is left for the AACS authority.
#include "TMJPromiserAACS.h"

class TMJPromiserCPSUnitKeyBD : public TMJPromiserAACS {
    TMB_TRANSACTION_CLASS(TMJPromiserCPSUnitKeyBD, TMJPromiserAACS)
public:
    static constexpr const char* fileTypeName = "CPSUnitKeyFile";

    // promiserWithCounts:titleCount:hasFirstPlayTitle:hasTopMenuTitle:inVirtualVolume: (inside the
    // volume's open transaction).
    static TMBRef<TMJPromiserCPSUnitKeyBD> promiserWithTitleCount(uint32_t titleCount, bool hasFirstPlayTitle,
                                                                  bool hasTopMenuTitle, TMBVirtualUDFVolume& volume);
    // The file's bytes.
    static TMBValue::Bytes fileDataWithTitleCount(uint32_t titleCount, bool hasFirstPlayTitle, bool hasTopMenuTitle);
    // d: where the unit key block's header begins, (4 × titles + 41) rounded down to a multiple of 16.
    static uint64_t unitKeyBlockStart(uint32_t titleCount);
    // The file's length: (d + 65557) rounded down to a multiple of 65536.
    static uint64_t byteLengthWithTitleCount(uint32_t titleCount);
};
