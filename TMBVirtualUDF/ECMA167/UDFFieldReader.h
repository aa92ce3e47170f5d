#pragma once
// Reads named fields of one UDF structure through the checked byte cursor: a field beyond the
// structure reads as zero (or an empty span) and marks the reader failed.
#include <cstdint>
#include <span>

#include "TMBByteReader.h"
#include "UDFField.h"

class UDFFieldReader {
public:
    explicit UDFFieldReader(std::span<const uint8_t> structure) : reader_(structure) {}

    template <class T>
    T number(UDFNumberField<T> field) {
        if (!reader_.seek(field.offset)) return T{};
        if constexpr (sizeof(T) == 1) return static_cast<T>(reader_.u8());
        else if constexpr (sizeof(T) == 2) return static_cast<T>(reader_.u16le());
        else if constexpr (sizeof(T) == 4) return static_cast<T>(reader_.u32le());
        else return static_cast<T>(reader_.u64le());
    }
    std::span<const uint8_t> bytes(UDFByteField field);
    bool ok() const { return reader_.ok(); }

private:
    TMBByteReader reader_;
};
