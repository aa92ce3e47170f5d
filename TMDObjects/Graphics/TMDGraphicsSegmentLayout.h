#pragma once
// The byte layouts of graphics segment data, each written once as a list of fields and walked four
// ways: reading segment data into typed fields (every byte bounds-checked), writing fields back
// into segment data, and turning fields into their dictionary of named values and back.
#include <cstdint>
#include <optional>
#include <vector>

#include "TMBError.h"
#include "TMBValue.h"
#include "TMDGraphicsSegmentFields.h"

class TMDGraphicsSegment;

class TMDGraphicsSegmentLayout {
public:
    // The fields of a complete segment, with the stream positions of its command bytes and menu
    // type byte when it has them; none with an error naming the data byte where the data departs
    // from its layout.
    static std::optional<TMDGraphicsSegmentFields> decode(const TMDGraphicsSegment& segment, TMBErrorRef* error = nullptr);
    // The segment data of the fields; false when a value does not fit its field (a number too
    // large, a menu type above 2, more than 255 members, command data not whole commands, more data
    // than a length field holds).
    static bool encode(const TMDGraphicsSegmentFields& fields, std::vector<uint8_t>* data);

    // The dictionary of the fields (keys in TMDGraphicsSegment), with type and time stamps.
    static TMBValue dictionary(const TMDGraphicsSegmentFields& fields, uint64_t pts, uint64_t dts);
    // The fields a dictionary names (absent values read as zero, false or empty); false for an
    // unknown type or a value its field cannot hold.
    static bool fieldsFromDictionary(const TMBValue& plist, TMDGraphicsSegmentFields* fields);

    static uint32_t segmentType(const TMDGraphicsSegmentFields& fields) { return uint32_t(fields.index()) + 1; }
    // Empty fields of a segment type; none for an unknown type.
    static std::optional<TMDGraphicsSegmentFields> emptyFields(uint32_t segmentType);
};
