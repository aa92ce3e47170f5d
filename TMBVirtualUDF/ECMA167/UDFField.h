#pragma once
// A named field of an on-disc UDF structure: where it lies from the structure's first byte and how
// long it is. Number fields are little-endian and as wide as their type; byte fields hold strings,
// nested structures or reserved space. A nested structure's fields are reached with `at`.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

template <class T>
struct UDFNumberField {
    std::size_t offset;
    static constexpr std::size_t length = sizeof(T);
    constexpr std::size_t end() const { return offset + length; }
};

struct UDFByteField {
    std::size_t offset;
    std::size_t length;
    constexpr std::size_t end() const { return offset + length; }

    // A field of the structure that this field holds, placed at this field's offset; a field that
    // does not fit inside stops the build (these are evaluated at compile time).
    template <class T>
    constexpr UDFNumberField<T> at(UDFNumberField<T> inner) const {
        return inner.end() <= length ? UDFNumberField<T>{offset + inner.offset}
                                     : throw std::logic_error("nested field beyond its structure");
    }
    constexpr UDFByteField at(UDFByteField inner) const {
        return inner.end() <= length ? UDFByteField{offset + inner.offset, inner.length}
                                     : throw std::logic_error("nested field beyond its structure");
    }
};
