/*
 * Lays out the key file as a fixed head, one 32-bit entry per title, padding and a block that is
 * zero behind its first word. The two size functions derive from the title count alone, and the
 * builder and the promiser's offset both rely on them.
 */
#include "TMJPromiserCPSUnitKeyBD.h"

#include "TMBByteWriter.h"

TMB_TRANSACTION_CLASS_DEFINE(TMJPromiserCPSUnitKeyBD)

namespace {
constexpr uint64_t roundedDown(uint64_t value, uint64_t multiple) { return value / multiple * multiple; }
}  // namespace

uint64_t TMJPromiserCPSUnitKeyBD::unitKeyBlockStart(uint32_t titleCount) {
    // Head and table take 26 + 4 × titles bytes; the extra 15 turns rounding down into rounding
    // up. Three titles: 38 bytes, 53 before rounding, d = 48.
    return roundedDown(4 * static_cast<uint64_t>(titleCount) + 41, 16);
}

uint64_t TMJPromiserCPSUnitKeyBD::byteLengthWithTitleCount(uint32_t titleCount) {
    // 65557 is 22 + 65535, so at least 22 bytes fit from d on: d = 48 gives 65536.
    return roundedDown(unitKeyBlockStart(titleCount) + 65557, 65536);
}

TMBRef<TMJPromiserCPSUnitKeyBD> TMJPromiserCPSUnitKeyBD::promiserWithTitleCount(uint32_t titleCount,
                                                                                bool hasFirstPlayTitle,
                                                                                bool hasTopMenuTitle,
                                                                                TMBVirtualUDFVolume& volume) {
    return promiserInVolume<TMJPromiserCPSUnitKeyBD>(volume, fileTypeName, 0,
                                                     fileDataWithTitleCount(titleCount, hasFirstPlayTitle, hasTopMenuTitle),
                                                     static_cast<uint32_t>(unitKeyBlockStart(titleCount) + 16));
}

TMBValue::Bytes TMJPromiserCPSUnitKeyBD::fileDataWithTitleCount(uint32_t titleCount, bool hasFirstPlayTitle,
                                                                bool hasTopMenuTitle) {
    const uint64_t d = unitKeyBlockStart(titleCount);
    TMBByteWriter writer;
    writer.u32be(static_cast<uint32_t>(d));
    writer.zeros(12);
    writer.u8(1);
    writer.u8(1);
    writer.zeros(2);
    writer.u16be(hasFirstPlayTitle ? 1 : 0);
    writer.u16be(hasTopMenuTitle ? 1 : 0);
    writer.u16be(static_cast<uint16_t>(titleCount));
    for (uint32_t title = 0; title < titleCount; ++title) writer.u32be(1);
    // d is rounded up from the bytes written so far, so the unsigned difference cannot wrap; three
    // titles give 10.
    writer.zeros(d - writer.size());
    writer.u16be(0x0001);
    writer.zeros(byteLengthWithTitleCount(titleCount) - writer.size());
    return writer.take();
}
