/*
 * Checks the static helpers of TMDObject: the section checksum, the byte comparison and the lookup
 * of names for coded values. The checksum is tested against a known check value and against
 * sections that carry their own CRC. The comparison is judged both by its result and by the text
 * it writes to standard error, which depends on a diagnostics switch shared by all callers. The
 * tests therefore turn that switch off again when they are done.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TMDObject.h"

namespace {

// Two digits make one byte; an odd last digit is ignored, so "00b" yields the single byte 0.
std::vector<uint8_t> bytesFromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

}  // namespace

TEST(TMDObject, CrcIsTheMpeg2CrcOfRealSections) {
    const std::string check = "123456789";
    EXPECT_EQ(TMDObject::crc32FromBytes({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0x0376E6E7u);
    // With no input the register keeps its initial value of all ones, since this CRC applies no
    // final inversion.
    EXPECT_EQ(TMDObject::crc32FromBytes({}), 0xFFFFFFFFu);
    // PAT and PMT sections of the disc-simple clip: the last four bytes are the CRC of the rest.
    for (const char* hex : {"00b0110000c100000000e01f0001e100235aab82",
                            "02b0390001c10000f001f00c050448444d5688040ffffcfc1bf011f00a050848444d56ff1b573f81f100f00c05"
                            "0441432d33810408280400c8782985"}) {
        const std::vector<uint8_t> section = bytesFromHex(hex);
        const size_t body = section.size() - 4;
        // The stored CRC is big-endian. The first byte is widened to uint32_t before the shift,
        // because shifting a value of 0x80 or more by 24 as an int would reach the sign bit.
        const uint32_t stored = (uint32_t{section[body]} << 24) | (section[body + 1] << 16) | (section[body + 2] << 8) |
                                section[body + 3];
        EXPECT_EQ(TMDObject::crc32FromBytes(std::span<const uint8_t>(section).first(body)), stored) << hex;
        // Running the CRC on over its own stored value leaves 0, so a section can be checked
        // without splitting off its last four bytes.
        EXPECT_EQ(TMDObject::crc32FromBytes(section), 0u) << hex;
    }
}

TEST(TMDObject, CompareDataLogsTheFirstDifference) {
    const std::vector<uint8_t> reference{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<uint8_t> candidate = reference;
    TMDObject::setDiagnosticsEnabled(true);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(TMDObject::compareData(reference, candidate));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The log shows rows of four bytes and names the start of the row, not the differing byte:
    // index 6 lies in the row at 4.
    candidate[6] = 0xAB;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMDObject::compareData(reference, candidate));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Offset 0x4 (4) is: 05 06 AB 08 should be: 05 06 07 08\n");

    candidate = reference;
    // The row at 8 holds only the two bytes that are left of ten.
    candidate[9] = 0;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMDObject::compareData(reference, candidate));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Offset 0x8 (8) is: 09 00 should be: 09 0A\n");

    // Byte 9 still differs, but only the length is reported when the lengths are unequal.
    candidate.push_back(11);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMDObject::compareData(reference, candidate));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Data length (11) should be 10\n");

    // Without diagnostics the result stays false and nothing is written.
    TMDObject::setDiagnosticsEnabled(false);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TMDObject::compareData(reference, candidate));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(TMDObject, SpecNamesComeFromTheLibraryTable) {
    EXPECT_EQ(TMDObject::specStreamTypeName(0x1B), "H.264/AVC video");
    EXPECT_EQ(TMDObject::specStreamTypeName(0x91), "Interactive graphics");
    EXPECT_EQ(TMDObject::specFrameRateName(1), "23.976 Hz");
    EXPECT_EQ(TMDObject::specVideoFormatName(6), "1080p");
    EXPECT_EQ(TMDObject::specClipTypeName(1), TMDObject::specApplicationTypeName(1));
    EXPECT_FALSE(TMDObject::specAspectRatioName(9));
    EXPECT_FALSE(TMDObject::specNameForObjectKey("noSuchKey", 1));
    // The value may also be given as text, here "1" instead of the number 1.
    EXPECT_EQ(TMDObject::specNameForObjectKey("playbackType", "1"), "Sequential");
    // PIDs are named exactly or by the first PID of their block of 32.
    EXPECT_EQ(TMDObject::specPidNameName(0x1011), "Primary video");
    // The audio block runs from 0x1100 to 0x111F, which is 32 PIDs, so 0x1120 is the first one
    // outside it. 0x1011 is no multiple of 32 and needs an exact entry.
    EXPECT_EQ(TMDObject::specPidNameName(0x1100), "Primary audio");
    EXPECT_EQ(TMDObject::specPidNameName(0x111F), "Primary audio");
    EXPECT_FALSE(TMDObject::specPidNameName(0x1120));
    EXPECT_EQ(TMDObject::specPidNameName(0x1400), "Interactive graphics");
}
