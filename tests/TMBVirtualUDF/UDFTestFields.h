#pragma once
// Little-endian numbers at raw offsets of descriptor bytes, for tests that check or damage descriptors
// independently of the library's named fields: read through the field reader (a number beyond the
// bytes fails the test and reads as zero), written through the field writer (a number beyond the
// bytes is a programming error).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

#include "UDFFieldReader.h"
#include "UDFFieldWriter.h"

template <class T>
T numberAt(std::span<const uint8_t> bytes, std::size_t offset) {
    UDFFieldReader reader(bytes);
    T value = reader.number(UDFNumberField<T>{offset});
    if (!reader.ok()) ADD_FAILURE() << "no " << sizeof(T) << "-byte number at byte " << offset << " of " << bytes.size();
    return value;
}
inline uint16_t u16At(std::span<const uint8_t> bytes, std::size_t offset) { return numberAt<uint16_t>(bytes, offset); }
inline uint32_t u32At(std::span<const uint8_t> bytes, std::size_t offset) { return numberAt<uint32_t>(bytes, offset); }
inline uint64_t u64At(std::span<const uint8_t> bytes, std::size_t offset) { return numberAt<uint64_t>(bytes, offset); }

template <class T>
void setNumberAt(std::span<uint8_t> bytes, std::size_t offset, std::type_identity_t<T> value) {
    UDFFieldWriter::patch(bytes, UDFNumberField<T>{offset}, value);
}
inline void setU16At(std::span<uint8_t> bytes, std::size_t offset, uint16_t value) { setNumberAt<uint16_t>(bytes, offset, value); }
inline void setU32At(std::span<uint8_t> bytes, std::size_t offset, uint32_t value) { setNumberAt<uint32_t>(bytes, offset, value); }
inline void setU64At(std::span<uint8_t> bytes, std::size_t offset, uint64_t value) { setNumberAt<uint64_t>(bytes, offset, value); }
