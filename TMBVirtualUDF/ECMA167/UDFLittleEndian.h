/*
 * Splits and joins integers with shifts, so the result depends neither on the host's byte order
 * nor on the alignment of the pointer. For example, 0x1234 is stored as 34 12.
 */
#pragma once
// Little-endian field access on raw descriptor bytes; callers check the bounds first.
#include <cstdint>

inline void UDFPutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void UDFPutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void UDFPutU64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t UDFGetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t UDFGetU32(const uint8_t* p) {
    // Bytes are widened before the shift, because a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t UDFGetU64(const uint8_t* p) {
    return static_cast<uint64_t>(UDFGetU32(p)) | (static_cast<uint64_t>(UDFGetU32(p + 4)) << 32);
}
