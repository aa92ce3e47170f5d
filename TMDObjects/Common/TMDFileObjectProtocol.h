#pragma once
// Serialisation of a whole BDMV file (index, movie objects, playlist, clip information).
#include <cstdint>
#include <memory>

#include "TMBValue.h"

class TMDFileObjectProtocol {
public:
    virtual ~TMDFileObjectProtocol() = default;
    // The complete file, or none when an object cannot be encoded.
    virtual std::shared_ptr<const TMBValue::Bytes> asFileData() const = 0;
};
