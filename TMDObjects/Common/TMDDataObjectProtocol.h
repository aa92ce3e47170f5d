#pragma once
// Serialisation of one record inside a BDMV file: the record appends its bytes to a growing buffer.
#include <cstdint>
#include <memory>

#include "TMBValue.h"

#include "TMBByteWriter.h"

class TMDDataObjectProtocol {
public:
    virtual ~TMDDataObjectProtocol() = default;
    // Appends the record's bytes; false when the record cannot be encoded.
    virtual bool asDataAppendedTo(TMBByteWriter& data) const = 0;
    // The record's bytes on their own, or none when it cannot be encoded.
    std::shared_ptr<const TMBValue::Bytes> asData() const {
        TMBByteWriter data;
        if (!asDataAppendedTo(data)) return nullptr;
        return std::make_shared<const TMBValue::Bytes>(data.take());
    }
};
