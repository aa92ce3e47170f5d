/*
 * Builds and changes graphics segments, from raw bytes, typed fields or a dictionary. The
 * dictionary is first turned into fields, the fields are encoded into bytes, and only then are
 * type, data and time stamps stored. That order lets a failed conversion leave the segment as it
 * was.
 */
#include "TMDMutableGraphicsSegment.h"

#include "TMBFailure.h"
#include "TMDGraphicsSegmentLayout.h"

TMBRef<TMDMutableGraphicsSegment> TMDMutableGraphicsSegment::segment() {
    TMBRef<TMDMutableGraphicsSegment> segment(new TMDMutableGraphicsSegment());
    segment->storeSegmentData({});
    return segment;
}

void TMDMutableGraphicsSegment::setSegmentType(uint32_t segmentType) {
    // A code of 0 marks a type that has no stored form.
    if (codeFromSegmentType(segmentType) == 0)
        TMB_FAIL("TMDMutableGraphicsSegment", "setSegmentType:", "Invalid graphics segment type");
    storeType(segmentType);
}

void TMDMutableGraphicsSegment::setSegmentData(std::span<const uint8_t> data) {
    storeSegmentData(std::vector<uint8_t>(data.begin(), data.end()));
}

bool TMDMutableGraphicsSegment::setSegmentFields(const TMDGraphicsSegmentFields& fields) {
    std::vector<uint8_t> data;
    // Encoding goes to a local buffer, so nothing is stored before it has succeeded.
    if (!TMDGraphicsSegmentLayout::encode(fields, &data)) return false;
    storeType(TMDGraphicsSegmentLayout::segmentType(fields));
    storeSegmentData(std::move(data));
    return true;
}

bool TMDMutableGraphicsSegment::encodeSegmentDataFromDictionary(const TMBValue& plist) {
    TMDGraphicsSegmentFields fields;
    if (!TMDGraphicsSegmentLayout::fieldsFromDictionary(plist, &fields) || !setSegmentFields(fields)) return false;
    // The time stamps are not part of the encoded fields, so they are stored separately, and only
    // after the fields were accepted.
    storePts(plist[TMBValue(ptsKey)].uint64Value());
    storeDts(plist[TMBValue(dtsKey)].uint64Value());
    return true;
}

void TMDMutableGraphicsSegment::setSegmentPlist(const TMBValue& plist) {
    if (!encodeSegmentDataFromDictionary(plist))
        TMB_FAIL("TMDMutableGraphicsSegment", "setSegmentPlist:", "Graphics segment plist could not be replaced");
}
