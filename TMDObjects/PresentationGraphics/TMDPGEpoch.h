/*
 * Sets the size limits of a subtitle epoch; TMDPGStream compares the frame roll and palette roll
 * limits with the current counts before it adds another roll.
 */
#pragma once
// An epoch of a presentation graphics (subtitle) stream.
#include "TMDGraphicsEpoch.h"

class TMDPGEpoch : public TMDGraphicsEpoch {
    TMB_TRANSACTION_CLASS(TMDPGEpoch, TMDGraphicsEpoch)
public:
    static TMBRef<TMDPGEpoch> epochWithRootObject(const TMBTransactionObject* rootObject) {
        return createWithRootObject<TMDPGEpoch>(rootObject);
    }
    uint32_t maximumValidStepCount() const override { return 8; }
    uint32_t maximumFrameRollCount() const override { return 64; }
    uint32_t maximumPaletteRollCount() const override { return 8; }
};
