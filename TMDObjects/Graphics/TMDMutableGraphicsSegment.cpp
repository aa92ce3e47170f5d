#include "TMDMutableGraphicsSegment.h"

#include "TMBFailure.h"
#include "TMDGraphicsSegmentPlist.h"

TMBRef<TMDMutableGraphicsSegment> TMDMutableGraphicsSegment::segment() {
    TMBRef<TMDMutableGraphicsSegment> segment(new TMDMutableGraphicsSegment());
    segment->storeSegmentData({});
    return segment;
}

void TMDMutableGraphicsSegment::setSegmentType(uint32_t segmentType) {
    if (codeFromSegmentType(segmentType) == 0)
        TMB_FAIL("TMDMutableGraphicsSegment", "setSegmentType:", "Invalid graphics segment type");
    storeType(segmentType);
}

void TMDMutableGraphicsSegment::setSegmentData(std::span<const uint8_t> data) {
    storeSegmentData(std::vector<uint8_t>(data.begin(), data.end()));
}

bool TMDMutableGraphicsSegment::encodeSegmentDataFromDictionary(const TMBValue& plist) {
    std::vector<uint8_t> data;
    if (!TMDGraphicsSegmentPlist::encode(plist, &data)) return false;
    storeType(static_cast<uint32_t>(plist[TMBValue(typeKey)].uint64Value()));
    storePts(plist[TMBValue(ptsKey)].uint64Value());
    storeDts(plist[TMBValue(dtsKey)].uint64Value());
    storeSegmentData(std::move(data));
    return true;
}

void TMDMutableGraphicsSegment::setSegmentPlist(const TMBValue& plist) {
    if (!encodeSegmentDataFromDictionary(plist))
        TMB_FAIL("TMDMutableGraphicsSegment", "setSegmentPlist:", "Graphics segment plist could not be replaced");
}
