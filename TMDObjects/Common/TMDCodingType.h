#pragma once
// The stream coding types a BD-ROM clip or play item may list (MPEG-2, H.264 and VC-1 video; LPCM,
// AC-3, DTS, TrueHD, E-AC-3, DTS-HD and secondary audio; PG, IG and text subtitles), by kind.
#include <cstdint>

class TMDCodingType {
public:
    static constexpr uint32_t presentationGraphics = 0x90;
    static constexpr uint32_t interactiveGraphics = 0x91;
    static constexpr uint32_t textSubtitle = 0x92;

    static constexpr bool isVideo(uint32_t t) { return t == 0x02 || t == 0x1B || t == 0xEA; }
    static constexpr bool isAudio(uint32_t t) { return (t >= 0x80 && t <= 0x86) || t == 0xA1 || t == 0xA2; }
    static constexpr bool isGraphicsOrText(uint32_t t) {
        return t == presentationGraphics || t == interactiveGraphics || t == textSubtitle;
    }
    // Whether any stream list of a BD-ROM disc takes the type (0x24, HEVC, is not one).
    static constexpr bool isBDROM(uint32_t t) { return isVideo(t) || isAudio(t) || isGraphicsOrText(t); }
};
