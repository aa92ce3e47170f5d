#pragma once
// One epoch of a graphics stream: a timeline whose times count from the epoch start, with the
// frame rolls (object versions) and palette rolls decoded in it.
#include "TMDGraphicsFrameRoll.h"
#include "TMDGraphicsPaletteRoll.h"
#include "TMDGraphicsTimeline.h"

class TMDGraphicsEpoch : public TMDGraphicsTimeline {
    TMB_TRANSACTION_CLASS(TMDGraphicsEpoch, TMDGraphicsTimeline)
public:
    TMB_OBJECT_PROPERTY_READONLY(TMDObject, stream, Stream, TMBProperty::inverse("epochs"))
    // Frame index of the epoch start within the stream.
    TMB_PROPERTY(uint32_t, inStreamTimeIndex, InStreamTimeIndex)
    TMB_ARRAY_PROPERTY(TMDGraphicsFrameRoll, frameRolls, FrameRolls, TMBProperty::inverse("epoch"))
    TMB_ARRAY_PROPERTY(TMDGraphicsPaletteRoll, paletteRolls, PaletteRolls, TMBProperty::inverse("epoch"))

    virtual uint32_t maximumFrameRollCount() const { return 0; }
    virtual uint32_t maximumPaletteRollCount() const { return 0; }
};
