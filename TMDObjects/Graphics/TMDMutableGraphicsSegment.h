#pragma once
// A graphics segment whose type, time stamps and data (or its fields, typed or as a dictionary)
// can be set, for building segments and writing changed ones back.
#include <span>

#include "TMDGraphicsSegment.h"

class TMDMutableGraphicsSegment : public TMDGraphicsSegment {
public:
    // A new end-of-display-set segment with empty data.
    static TMBRef<TMDMutableGraphicsSegment> segment();

    void setSegmentType(uint32_t segmentType);
    void setPts(uint64_t pts) { storePts(pts); }
    void setDts(uint64_t dts) { storeDts(dts); }
    // Stores a copy and renews the data version; stream positions are dropped.
    void setSegmentData(std::span<const uint8_t> data);
    // Writes the fields into the segment's type and data (time stamps unchanged); false (segment
    // unchanged) when a value does not fit its field.
    bool setSegmentFields(const TMDGraphicsSegmentFields& fields);
    // Takes type, time stamps and data from the dictionary; a dictionary that cannot be written is
    // a programming error.
    void setSegmentPlist(const TMBValue& plist);
    // The same, answering false (segment unchanged) instead.
    bool encodeSegmentDataFromDictionary(const TMBValue& plist);

    std::string className() const override { return "TMDMutableGraphicsSegment"; }

private:
    TMDMutableGraphicsSegment() = default;
};
