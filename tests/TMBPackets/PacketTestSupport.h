#pragma once
// Builders of raw source packets and PES headers for the packet tests.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "TestFailures.h"

using SourcePacket = std::array<uint8_t, 192>;

// A source packet for `pid`: `adaptation` (length byte first), then `payload` at the end. Without an
// adaptation field given, a short payload gets a stuffing field, as a muxer writes it.
inline SourcePacket makeSourcePacket(uint32_t pid, bool payloadUnitStart, const std::vector<uint8_t>& payload,
                                     std::vector<uint8_t> adaptation = {}, bool payloadFlag = true) {
    if (adaptation.empty() && payloadFlag && payload.size() < 184) {
        adaptation.assign(184 - payload.size(), 0xFF);
        adaptation[0] = uint8_t(183 - payload.size());
        if (adaptation.size() > 1) adaptation[1] = 0x00;
    }
    SourcePacket p;
    p.fill(0xFF);
    p[0] = p[1] = p[2] = p[3] = 0;
    p[4] = 0x47;
    p[5] = uint8_t(((pid >> 8) & 0x1F) | (payloadUnitStart ? 0x40 : 0));
    p[6] = uint8_t(pid);
    p[7] = uint8_t((adaptation.empty() ? 0 : 0x20) | (payloadFlag ? 0x10 : 0));
    for (std::size_t i = 0; i < adaptation.size(); ++i) p[8 + i] = adaptation[i];
    for (std::size_t i = 0; i < payload.size(); ++i) p[192 - payload.size() + i] = payload[i];
    return p;
}

// A PES header with the given packet length field; `timeStamps` 0 (none), 1 (PTS) or 2 (PTS + DTS).
inline std::vector<uint8_t> makePesHeader(uint8_t streamID, uint32_t pesLength, int timeStamps, uint8_t headerDataLength) {
    std::vector<uint8_t> h = {0, 0, 1, streamID, uint8_t(pesLength >> 8), uint8_t(pesLength), 0x80,
                              uint8_t(timeStamps == 0 ? 0 : timeStamps == 1 ? 0x80 : 0xC0), headerDataLength};
    h.resize(9 + headerDataLength, 0xFF);
    return h;
}

inline std::vector<uint8_t> counting(std::size_t length, uint8_t start = 0) {
    std::vector<uint8_t> v(length);
    for (std::size_t i = 0; i < length; ++i) v[i] = uint8_t(start + i);
    return v;
}

inline std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

