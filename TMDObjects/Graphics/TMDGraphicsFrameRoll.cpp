/*
 * Creates rolls of a given pixel size and derives a roll's time span from its frames, which derive
 * theirs from their cuts. Nothing is cached at this level.
 */
#include "TMDGraphicsFrameRoll.h"

#include <algorithm>

TMB_TRANSACTION_CLASS_DEFINE(TMDGraphicsFrameRoll)

TMBRef<TMDGraphicsFrameRoll> TMDGraphicsFrameRoll::frameRollWithPixelSize(TMBSize pixelSize,
                                                                         const TMBTransactionObject* rootObject) {
    TMBRef<TMDGraphicsFrameRoll> roll = createWithRootObject<TMDGraphicsFrameRoll>(rootObject);
    // The public property is read-only, so the size is set here through the primitive setter.
    roll->setPrimitiveFramePixelSize(pixelSize);
    return roll;
}

TMBRef<TMDGraphicsFrame> TMDGraphicsFrameRoll::lastFrame() const {
    std::size_t count = countOfFrames();
    return count ? objectInFramesAtIndex(count - 1) : TMBRef<TMDGraphicsFrame>();
}

// Asking a frame for its index may announce a change on its roll, so this read can notify
// observers. Frames without cuts are skipped.
uint32_t TMDGraphicsFrameRoll::spanOfFrames(bool isIn) const {
    uint32_t result = TMBNotFound32;
    for (std::size_t i = 0; i < countOfFrames(); ++i) {
        TMBRef<TMDGraphicsFrame> frame = objectInFramesAtIndex(i);
        uint32_t index = isIn ? frame->inTimeIndex() : frame->outTimeIndex();
        if (index == TMBNotFound32) continue;
        result = result == TMBNotFound32 ? index : isIn ? std::min(result, index) : std::max(result, index);
    }
    return result;
}

std::vector<std::string> TMDGraphicsFrameRoll::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
    if (key == "inTimeIndex" || key == "outTimeIndex") return {"frames"};
    return {};
}
