#pragma once
// The menu disc of the tests made large for the benchmarks: its menu clip (00001.m2ts) followed by
// video packets up to a byte length; made once and kept while the clip has that length.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "MenuDiscFixture.h"
#include "TMBTransportPacket.h"

inline void appendVideoFiller(const std::filesystem::path& clip, uint64_t byteLength) {
    std::vector<uint8_t> block;
    std::vector<uint8_t> payload(184, 0x55);
    auto filler = TMBTransportPacket::packetWithPayloadData(payload, false, 0x1011);
    while (block.size() < (6u << 20)) block.insert(block.end(), filler->bytes().begin(), filler->bytes().end());
    std::ofstream out(clip, std::ios::binary | std::ios::app);
    for (uint64_t written = std::filesystem::file_size(clip); written < byteLength;) {
        uint64_t count = std::min<uint64_t>(block.size(), byteLength - written);
        out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(count));
        written += count;
    }
}

// The disc in the folder with a menu clip of `byteLength` bytes (whole aligned units); the process
// ends when the fixture cannot be written.
inline std::filesystem::path largeMenuDiscOrExit(const std::filesystem::path& disc, uint64_t byteLength) {
    const std::filesystem::path clip = disc / "BDMV/STREAM/00001.m2ts";
    std::error_code code;
    if (std::filesystem::file_size(clip, code) != byteLength) {
        std::filesystem::remove_all(disc);
        if (!writeMenuDisc(disc)) std::exit(1);
        appendVideoFiller(clip, byteLength);
    }
    return clip;
}
