#pragma once
// Writes one UDF structure field by field, in ascending offset order, through the byte writer: the
// bytes between fields are zero and the structure is zero-filled to its length. A field written out
// of order, beyond the structure or with a value longer than the field is a programming error.
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "TMBByteWriter.h"
#include "UDFField.h"

class UDFFieldWriter {
public:
    explicit UDFFieldWriter(std::size_t length) : length_(length) {}

    template <class T>
    void number(UDFNumberField<T> field, std::type_identity_t<T> value) {
        moveTo(field.offset, field.length);
        if constexpr (sizeof(T) == 1) writer_.u8(static_cast<uint8_t>(value));
        else if constexpr (sizeof(T) == 2) writer_.u16le(static_cast<uint16_t>(value));
        else if constexpr (sizeof(T) == 4) writer_.u32le(static_cast<uint32_t>(value));
        else writer_.u64le(static_cast<uint64_t>(value));
    }
    // The value fills the start of the field; the rest of it stays zero.
    void bytes(UDFByteField field, std::span<const uint8_t> value);
    // A field filled by a function that writes into a zeroed buffer of the field's length (strings,
    // timestamps and entity identifiers).
    template <class Fill>
    void fill(UDFByteField field, Fill&& fillBuffer) {
        std::vector<uint8_t> buffer(field.length, 0);
        fillBuffer(std::span<uint8_t>(buffer));
        bytes(field, buffer);
    }

    // Overwrites one number field of a structure already in a buffer (a tag, a checksum filled once
    // the bytes it covers are known); a field beyond the buffer is a programming error.
    template <class T>
    static void patch(std::span<uint8_t> structure, UDFNumberField<T> field, std::type_identity_t<T> value) {
        UDFFieldWriter bytes(field.end());
        bytes.number(field, value);
        copyField(structure, field.offset, bytes.take());
    }

    std::size_t length() const { return length_; }
    // The finished structure, zero-filled to its length.
    std::vector<uint8_t> take();

private:
    static void copyField(std::span<uint8_t> structure, std::size_t offset, const std::vector<uint8_t>& bytes);
    void moveTo(std::size_t offset, std::size_t length);

    TMBByteWriter writer_;
    std::size_t length_;
};
