/*
 * Checks the building blocks of UDF structures: descriptor tags with their CRC and checksum,
 * compressed Unicode strings, timestamps, entity identifiers, extended attributes, permissions and
 * file entries. Most tests write a record into a byte buffer, compare single bytes at their fixed
 * offsets, and then read the record back, so an error made alike in writing and reading still
 * shows. Damaged or shortened copies follow, to see that they are rejected or read as empty. A tag
 * has to be set after the bytes it covers, and a checksum after the last change to the tag. The
 * file entry test uses this order for both kinds of entry.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FreeSpace.h"
#include "ImplementationAttribute.h"
#include "ScopedEnvironmentVariable.h"
#include "TMBFailure.h"
#include "UDFFileEntry.h"
#include "UDFTestFields.h"
#include "UDFPermissions.h"
#include "UDFStandardIdentifiers.h"
#include "UDFStrings.h"
#include "UDFTag.h"
#include "UDFTimeStamp.h"

namespace {

// A view of the timestamp's 12 bytes inside the descriptor, so writing to it changes the
// descriptor. The descriptor must reach 12 bytes beyond the offset.
isoTimeStamp::MutableBytes timeStampAt(std::span<uint8_t> descriptor, std::size_t offset) {
    return descriptor.subspan(offset).first<isoTimeStamp::byteLength>();
}

// The date a file entry reads from the timestamp at the offset.
std::optional<TMBValue::Date> dateAt(std::span<const uint8_t> descriptor, std::size_t offset) {
    // Decodes with the library's own function, so a comparison with it proves where a date was
    // read from, not how it is decoded; the timestamp tests check that.
    std::optional<UDFTimePoint> time = timePointFromTimeStamp(descriptor.subspan(offset).first<isoTimeStamp::byteLength>());
    return time ? std::optional<TMBValue::Date>(dateFromTimePoint(*time)) : std::nullopt;
}

// Bit-by-bit CRC-16-CCITT (polynomial 0x1021, initial 0), written independently of the table form.
uint16_t referenceCrc(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0;
    for (uint8_t byte : bytes) {
        // The most significant bit of each byte goes first, as this CRC demands.
        for (int bit = 7; bit >= 0; --bit) {
            // The polynomial is applied when the bit about to leave the register differs from the
            // incoming data bit.
            bool top = ((crc >> 15) & 1) != (((byte >> bit) & 1) != 0);
            // The register is kept in 32 bits, so the bit shifted out has to be masked away.
            crc = (crc << 1) & 0xFFFF;
            if (top) crc ^= 0x1021;
        }
    }
    return static_cast<uint16_t>(crc);
}

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(UDFTag, CrcMatchesKnownValuesAndBitwiseReference) {
    auto check = bytesOf("123456789");
    // 0x31C3 is the published check value of this CRC for the digits 1 to 9. It ties the result to
    // the standard and not only to the reference above.
    EXPECT_EQ(UDF_crc_check(check), 0x31C3);
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(UDF_crc_check(all), 0x7E55);  // binascii.crc_hqx(bytes(range(256)), 0)
    std::vector<uint8_t> noise(3000);
    // A fixed seed makes the noise the same in every run, so a failure can be repeated.
    uint32_t seed = 12345;
    for (auto& b : noise) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    // Odd starts and lengths just below, at and above 8 would expose a faster form that works in
    // blocks or depends on alignment. Length 0 must give 0.
    for (std::size_t start : {0u, 1u, 17u}) {
        for (std::size_t length : {0u, 1u, 2u, 7u, 8u, 9u, 16u, 495u, 2032u}) {
            std::vector<uint8_t> part(noise.begin() + start, noise.begin() + start + length);
            EXPECT_EQ(UDF_crc_check(std::span(noise).subspan(start, length)), referenceCrc(part)) << start << " " << length;
        }
    }
}

TEST(UDFTag, SetTagFillsFieldsChecksumAndCrc) {
    std::vector<uint8_t> descriptor(512, 0);
    for (std::size_t i = 16; i < 512; ++i) descriptor[i] = static_cast<uint8_t>(i * 7);
    // The CRC covers 494 bytes behind the 16-byte tag, which is up to byte 509; bytes 510 and 511
    // stay outside, and the last case below uses that.
    setTag(descriptor, 6, 35, 3, 494);
    EXPECT_EQ(u16At(descriptor, 0), 6);
    EXPECT_EQ(u16At(descriptor, 2), 3);
    EXPECT_EQ(u16At(descriptor, 6), 0);
    EXPECT_EQ(u32At(descriptor, 12), 35u);
    EXPECT_EQ(u16At(descriptor, 10), 494);
    std::vector<uint8_t> body(descriptor.begin() + 16, descriptor.begin() + 16 + 494);
    EXPECT_EQ(u16At(descriptor, 8), referenceCrc(body));
    // The checksum is the sum of the 16 tag bytes modulo 256, leaving out byte 4, where it is
    // stored itself.
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4) sum += descriptor[i];
    EXPECT_EQ(descriptor[4], sum & 0xFF);

    EXPECT_TRUE(validateDescriptor(descriptor, 6));
    // Identifier 0 accepts a descriptor of any kind, while a wrong number is rejected even if the
    // tag is intact.
    EXPECT_TRUE(validateDescriptor(descriptor, 0));
    EXPECT_FALSE(validateDescriptor(descriptor, 5));
    // The tag claims 16 + 494 = 510 bytes but only 300 are there, so the check has to stop before
    // it reads beyond them.
    EXPECT_FALSE(validateDescriptor(std::span<const uint8_t>(descriptor.data(), 300), 6)) << "CRC length beyond data";
    // Ten bytes cannot even hold the tag.
    EXPECT_FALSE(validateDescriptor(std::span<const uint8_t>(descriptor.data(), 10), 0));

    auto corrupted = descriptor;
    corrupted[100] ^= 1;
    EXPECT_FALSE(validateDescriptor(corrupted, 6)) << "body change breaks the CRC";
    corrupted = descriptor;
    corrupted[12] ^= 1;
    EXPECT_FALSE(validateDescriptor(corrupted, 6)) << "tag change breaks the checksum";
    corrupted = descriptor;
    // Breaks the checksum as well, so the descriptor is valid again only because setChecksum
    // writes it anew.
    corrupted[4] ^= 0xFF;
    corrupted[511] ^= 1;  // outside the CRC length
    setChecksum(corrupted);
    EXPECT_TRUE(validateDescriptor(corrupted, 6));
}

TEST(UDFTag, ZeroCrcLengthNeedsNoCrcAndOverlongCrcIsMisuse) {
    // A tag and 8 bytes of body, so a CRC length of 9 is one too many and throws below.
    std::vector<uint8_t> descriptor(24, 0);
    setTag(descriptor, 7, 36, 3, 0);
    descriptor[8] = 0x55;  // stray CRC is not checked
    // The CRC field lies within the tag, so changing it would break the checksum if that were not
    // computed again.
    setChecksum(descriptor);
    EXPECT_TRUE(validateDescriptor(descriptor, 7));
    EXPECT_THROW(setTag(descriptor, 7, 36, 3, 9), TMBInternalInconsistency);
}

// One string with the field it is written into. The answer counts the compression ID and the
// characters, but not the length byte at the field's end.
struct CS0Case {
    std::string name;
    std::size_t fieldSize;
    bool withLength;
    std::size_t answer;
    uint8_t compressionID;
    std::string readBack;
};

TEST(UDFStrings, CompressedUnicodeWriteMeasureAndReadBack) {
    std::string ascii255(255, 'a');
    std::string latin = "Caf\xC3\xA9";                 // é stays 8-bit
    std::string greek = "\xCE\xB1\xCE\xB2 x";           // αβ x needs 16 bits
    std::string emoji = "a\xF0\x9F\x98\x80";           // U+1F600 as a surrogate pair
    // At two bytes a character, the 253 bytes beside the ID and the length byte would hold only
    // 126 characters. The expected result is therefore 8-bit: 129 letters and the ID make 130.
    std::string lateWide = std::string(130, 'b') + "\xE2\x82\xAC";  // € at index 130
    // With the length byte, a field has two bytes less for characters. The Greek text of 4
    // characters takes 1 + 4 * 2 = 9 bytes; in a field of 6 only 4 bytes remain, so 2 characters
    // fit and the answer is 5. In a field of 5, one 16-bit unit fits and the surrogate pair behind
    // it is dropped whole.
    const std::vector<CS0Case> cases = {
        {"BDMV", 32, true, 5, 8, "BDMV"},
        {latin, 32, true, 5, 8, latin},
        {greek, 32, true, 9, 16, greek},
        {emoji, 32, true, 7, 16, emoji},
        {ascii255, 255, false, 255, 8, ""},  // a file identifier field: cut to 254 characters
        {ascii255, 255, true, 254, 8, std::string(253, 'a')},
        {ascii255, 256, true, 255, 8, std::string(254, 'a')},
        {greek, 6, true, 5, 16, "\xCE\xB1\xCE\xB2"},
        {lateWide, 255, true, 130, 8, std::string(129, 'b')},
        {emoji, 5, true, 3, 16, "a"},  // never half a surrogate pair
    };
    for (const auto& c : cases) {
        // The filling differs from any expected ID or length, so a byte that was not written
        // shows.
        std::vector<uint8_t> field(c.fieldSize, 0xEE);
        // Measuring must agree with writing, since a caller may size a record by the one and fill
        // it by the other.
        EXPECT_EQ(measureOSTACompactEncodingString(c.name, c.fieldSize, c.withLength), c.answer) << c.name;
        EXPECT_EQ(setOSTACompactEncodingString(c.name, field, c.withLength), c.answer) << c.name;
        EXPECT_EQ(field[0], c.compressionID) << c.name;
        if (!c.withLength) {
            // Without a length byte the field is no d-string to read back, so only its last used
            // byte is checked.
            EXPECT_EQ(field[c.answer - 1], 'a');
            continue;
        }
        // A d-string keeps its length in the field's very last byte, however short the text is.
        EXPECT_EQ(field.back(), c.answer) << c.name;
        auto read = getOSTACompactEncodingString(field);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(*read, c.readBack) << c.name;
    }
}

TEST(UDFStrings, CompressedUnicodeByteFormAndEdges) {
    uint8_t field[16] = {};
    // Two characters at two bytes each and the ID give 5.
    ASSERT_EQ(setOSTACompactEncodingString("\xCE\xB1Z", field, false), 5u);
    EXPECT_EQ(field[0], 16);
    EXPECT_EQ(field[1], 0x03);  // α = U+03B1, most significant byte first
    EXPECT_EQ(field[2], 0xB1);
    EXPECT_EQ(field[3], 0x00);
    EXPECT_EQ(field[4], 'Z');
    EXPECT_EQ(field[15], 0) << "no length byte without the d-string flag";

    uint8_t tiny[2] = {9, 9};
    // The two bytes would go to the ID and the length, leaving none for text. The answer is 0 and
    // the field keeps its old contents.
    EXPECT_EQ(setOSTACompactEncodingString("abc", tiny, true), 0u) << "no room beyond compression ID and length";
    EXPECT_EQ(tiny[0], 9);
    EXPECT_EQ(setOSTACompactEncodingString("", tiny, false), 0u);

    // The compression ID must be 8 or 16; with 3 there is no string at all, which differs from an
    // empty one.
    uint8_t bad[8] = {3, 'a', 'b', 0, 0, 0, 0, 3};
    EXPECT_FALSE(getOSTACompactEncodingString(bad).has_value());
    uint8_t noLength[5] = {8, 'a', 'b', 'c', 0};  // length byte 0: the whole field less one
    EXPECT_EQ(getOSTACompactEncodingString(noLength).value(), std::string("abc"));
    // A length of 200 is cut to the 4 bytes before the length byte: the ID and three letters.
    uint8_t overLong[5] = {8, 'a', 'b', 'c', 200};
    EXPECT_EQ(getOSTACompactEncodingString(overLong).value(), std::string("abc"));
    // Length 4 leaves 3 bytes for 16-bit characters, one and a half; the odd byte is ignored.
    uint8_t oddWide[5] = {16, 0, 'a', 0, 4};
    EXPECT_EQ(getOSTACompactEncodingString(oddWide).value(), std::string("a"));
}

TEST(UDFStrings, IsoDStringsFixedAsciiAndEntityIdentifiers) {
    uint8_t field[8];
    // Letters are raised to upper case, characters outside the permitted set become underscores,
    // and the rest of the field is filled with spaces.
    setISODString(field, "nsr.3-x", false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 8), "NSR_3_X ");
    // A view of the first 5 bytes; the text that does not fit is cut without an error.
    setISODString({field, 5}, "BEA01xyz", false);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 5), "BEA01");
    // With the flag set, the last byte holds the text's length, 2, and the padding ends before it.
    setISODString(field, "ab", true);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), 7), "AB     ");
    EXPECT_EQ(field[7], 2);

    // Only the zeros at the end are padding. The one in the middle belongs to the text, so the
    // expected string needs its explicit length of 4.
    uint8_t fixed[6] = {'a', 'b', 0, 'c', 0, 0};
    EXPECT_EQ(stringFromFixedAscii(fixed), std::string("ab\0c", 4));
    uint8_t identifier[32] = {};
    // The identifier takes 23 bytes behind the flags byte of the 32-byte record.
    moveStringData(UDFMetadata, std::span(identifier).subspan(1, 23));
    EXPECT_EQ(stringFromUdfEntity(identifier), UDFMetadata);

    uint8_t buffer[4];
    // The third byte could hold only half of the two-byte é, so copying stops after "ab" and the
    // space left is cleared.
    EXPECT_EQ(moveStringData("ab\xC3\xA9z", {buffer, 3}), 2u) << "no half characters";
    EXPECT_EQ(buffer[2], 0);
}

TEST(UDFTimeStamp, WritesOffsetAndFieldsAndReadsBackUtc) {
    // 2024-02-29 23:30:15.123456 UTC
    TMBValue::Date date{1709249415.123456};
    uint8_t ts[12];
    // An offset of 60 minutes moves 23:30 UTC to 00:30 of the next day, which is 1 March because
    // 2024 has a 29 February.
    timeStampFromTimePoint(ts, timePointFromDate(date), 60);
    isoTimeStamp t = isoTimeStamp::read(ts);
    EXPECT_EQ(t.type(), 1u);
    EXPECT_EQ(t.offsetMinutes(), 60);
    // The type sits in the upper 4 bits and the offset in minutes in the lower 12.
    EXPECT_EQ(t.typeAndTimezone, 0x1000 | 60);
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 3);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 15);
    // The fraction .123456 is split into three fields of two digits: 12, 34 and 56.
    EXPECT_EQ(t.centiseconds, 12);
    EXPECT_EQ(t.hundredsOfMicroseconds, 34);
    EXPECT_EQ(t.microseconds, 56);

    // Negative offsets need the sign restored from 12 bits. The stored local time differs for each
    // offset, yet the moment read back must not.
    for (int offset : {60, -300, 0, 330, -720, 840}) {
        timeStampFromTimePoint(ts, timePointFromDate(date), offset);
        EXPECT_EQ(isoTimeStamp::read(ts).offsetMinutes(), offset);
        auto back = timePointFromTimeStamp(ts);
        ASSERT_TRUE(back.has_value());
        // A double near 1.7 billion seconds has steps of about a quarter of a microsecond, so the
        // dates are compared with a tolerance.
        EXPECT_NEAR(dateFromTimePoint(*back).secondsSince1970, date.secondsSince1970, 1e-6) << offset;
    }
}

TEST(UDFTimeStamp, ReadingHonoursTypeAndUnspecifiedOffset) {
    isoTimeStamp t;
    t.year = 2000;
    t.month = 1;
    t.day = 1;
    t.hour = 12;
    uint8_t ts[12];
    // The mask cuts -120 to 12 bits, giving 0xF88, so that its sign bits do not run into the type.
    t.typeAndTimezone = 0x1000 | (static_cast<uint16_t>(-120) & 0x0FFF);  // local time at UTC-02:00
    t.write(ts);
    // 946728000 is noon UTC on 2000-01-01. The local clock is two hours behind UTC, so 7200
    // seconds are added.
    EXPECT_EQ(timePointFromTimeStamp(ts), UDFTimePoint(std::chrono::seconds(946728000 + 7200)));
    // The reserved value for "no offset given" must not be applied as a number of minutes; the
    // time is then taken as UTC.
    t.typeAndTimezone = 0x1000 | (static_cast<uint16_t>(isoTimeStamp::unspecifiedOffset) & 0x0FFF);
    t.write(ts);
    EXPECT_EQ(timePointFromTimeStamp(ts), UDFTimePoint(std::chrono::seconds(946728000)));
    t.typeAndTimezone = 0x0000 | 60;  // type 0: coordinated universal time, offset not applied
    t.write(ts);
    EXPECT_EQ(timePointFromTimeStamp(ts), UDFTimePoint(std::chrono::seconds(946728000)));
    // Year 0 gives no date at all, not some far-off one.
    t.year = 0;
    t.write(ts);
    EXPECT_FALSE(timePointFromTimeStamp(ts).has_value());
}

TEST(UDFTimeStamp, LocalZoneGivesItsOffset) {
    // The rule string describes the zone without a time zone database. Its sign counts hours west
    // of Greenwich, so CET-1 is one hour ahead of UTC, and summer time adds another.
    ScopedEnvironmentVariable zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    uint8_t ts[12];
    timeStampFromLocalTime(ts, UDFTimePoint(std::chrono::seconds(1704067200)));  // 2024-01-01 00:00 UTC, winter
    EXPECT_EQ(isoTimeStamp::read(ts).typeAndTimezone, 0x1000 | 60);
    EXPECT_EQ(isoTimeStamp::read(ts).hour, 1);
    timeStampFromLocalTime(ts, UDFTimePoint(std::chrono::seconds(1719792000)));  // 2024-07-01, summer
    EXPECT_EQ(isoTimeStamp::read(ts).offsetMinutes(), 120);
    // The offset is stored with the time, so summer time does not change the moment read back.
    EXPECT_EQ(timePointFromTimeStamp(ts), UDFTimePoint(std::chrono::seconds(1719792000)));
}

TEST(UDFEntities, IdentifierSuffixesRoundTrip) {
    // A UDF identifier carries the revision in bytes 24 and 25 of its record, followed by the
    // operating system's class and identifier.
    UdfEntity udf(UDFMetadata, UDFRevision250);
    udf.flags = 0;
    udf.OSClass = 4;
    udf.OSIdentifier = 1;
    uint8_t bytes[32];
    udf.udfImplementationIdentifier(bytes);
    EXPECT_EQ(stringFromUdfEntity(bytes), UDFMetadata);
    EXPECT_EQ(u16At(bytes, 24), 0x0250);
    EXPECT_EQ(bytes[26], 4);
    EXPECT_EQ(bytes[27], 1);
    UdfEntity back = UdfEntity::initFromUdfRecord(bytes);
    EXPECT_EQ(back.identifier, UDFMetadata);
    EXPECT_EQ(back.udfRevision, 0x0250);
    EXPECT_EQ(back.OSIdentifier, 1);

    ImpEntity imp(std::string(30, 'x'));  // longer than 23 bytes: cut
    imp.OSClass = 6;
    // These six bytes fill the rest of the record behind the operating system's class and
    // identifier.
    imp.implementationUse = {1, 2, 3, 4, 5, 6};
    imp.implementationIdentifier(bytes);
    EXPECT_EQ(stringFromImpEntity(bytes), std::string(23, 'x'));
    ImpEntity impBack = ImpEntity::initFromImpRecord(bytes);
    EXPECT_EQ(impBack.OSClass, 6);
    EXPECT_EQ(impBack.implementationUse[5], 6);
}

// Records cut short read as zero fields and no identifier; writing into a short buffer is misuse.
TEST(UDFEntities, ShortRecordsReadAsZeroFields) {
    uint8_t bytes[32];
    UdfEntity(UDFMetadata, UDFRevision250).udfImplementationIdentifier(bytes);
    // The cut falls inside the identifier, and the reader gives an empty one, not its first
    // letters.
    const std::span<const uint8_t> cut = std::span<const uint8_t>(bytes).first(10);
    EXPECT_EQ(stringFromUdfEntity(cut), "");
    UdfEntity udf = UdfEntity::initFromUdfRecord(cut);
    EXPECT_EQ(udf.identifier, "");
    EXPECT_EQ(udf.udfRevision, 0);
    EXPECT_EQ(ImpEntity::initFromImpRecord(cut).OSClass, 0);
    // The record needs 32 bytes and the tag below 16; one byte less throws, since these sizes are
    // up to the calling code.
    EXPECT_THROW(ImpEntity("*tamber").implementationIdentifier(std::span(bytes).first(31)), TMBInternalInconsistency);
    EXPECT_THROW(computeChecksum(std::span<const uint8_t>(bytes).first(15)), TMBInternalInconsistency);
}

TEST(UDFEntities, FreeSpaceAttributeRecordAndChecksum) {
    FreeSpace freeSpace(UDFFreeEASpace, UDFRevision250);
    EXPECT_EQ(freeSpace.attributeID, 1);
    // 48 bytes of header and identifier, then a 2-byte checksum and 2 bytes of free space.
    EXPECT_EQ(freeSpace.attributeLength, 52u);
    freeSpace.freeSpace = 0x1234;
    auto record = freeSpace.implementationAttribute();
    ASSERT_EQ(record.size(), 52u);
    EXPECT_EQ(u32At(record, 0), 2048u);
    EXPECT_EQ(record[4], 1);
    EXPECT_EQ(u32At(record, 8), 52u);
    EXPECT_EQ(u32At(record, 12), 4u);
    // The header checksum is the 16-bit sum of the 48 bytes in front of it.
    unsigned sum = 0;
    for (int i = 0; i < 48; ++i) sum += record[i];
    EXPECT_EQ(u16At(record, 48), sum & 0xFFFF);
    EXPECT_TRUE(validAttributeHeaderCheckSum(record));

    auto parsed = ImplementationAttribute::createFromRecord(record);
    ASSERT_TRUE(parsed);
    // Reading picks the class by the identifier in the record, so the cast succeeds here and
    // yields null for the Finder record below.
    auto parsedFree = TMBCast<FreeSpace>(parsed);
    ASSERT_TRUE(parsedFree);
    EXPECT_EQ(parsedFree->freeSpace, 0x1234);
    EXPECT_EQ(parsedFree->udfEntity.identifier, UDFFreeEASpace);

    ImplementationAttribute other(UDFMacFinderInfo, UDFRevision250);
    // Five bytes behind the 48-byte header make 53. UDF places the header checksum in the first
    // two, so the test's own data starts with the third.
    other.implementationUse = {0, 0, 7, 8, 9};
    auto otherRecord = other.implementationAttribute();
    EXPECT_EQ(u32At(otherRecord, 8), 53u);
    auto otherParsed = ImplementationAttribute::createFromRecord(otherRecord);
    ASSERT_TRUE(otherParsed);
    EXPECT_FALSE(TMBCast<FreeSpace>(otherParsed));
    EXPECT_EQ(otherParsed->implementationUse.size(), 5u);
    EXPECT_EQ(otherParsed->implementationUse[4], 9);

    // Lowest byte of the implementation-use length: 48 + 200 lies far beyond the 53 bytes of the
    // record.
    otherRecord[12] = 200;  // implementation-use length beyond the record
    EXPECT_FALSE(ImplementationAttribute::createFromRecord(otherRecord));
    EXPECT_FALSE(ImplementationAttribute::createFromRecord(std::span<const uint8_t>(record.data(), 40)));
    // Byte 20 belongs to the identifier, which the checksum covers.
    record[20] ^= 1;
    EXPECT_FALSE(validAttributeHeaderCheckSum(record));
}

TEST(UDFPermissions, WrittenVolumeIsReadOnlyAndPosixMappingAddsBits) {
    // The result does not follow the mode's write bits: 5285 is read and execute for owner, group
    // and others, five bits apart. A file gets 4228, read for all three, even from 0600.
    EXPECT_EQ(UDFPermissionsFromPosix(0777, true), 5285u);
    EXPECT_EQ(UDFPermissionsFromPosix(0600, false), 4228u);
    struct Case { uint32_t udf; bool dir; uint32_t posix; };
    // Going back, read is added for everyone, and execute too for folders. Bit 11 is the owner's
    // write permission, so it turns 0444 into 0644 for a file and 0555 into 0755 for a folder.
    const Case cases[] = {
        {5285, true, 0555}, {4228, false, 0444}, {1u << 11, false, 0644}, {1u << 11, true, 0755},
        {(1u << 11) | (1u << 6) | (1u << 1), false, 0666}, {(1u << 10) | (1u << 5) | 1u, false, 0555},
    };
    for (const auto& c : cases) EXPECT_EQ(PosixPermissionsFromUDF(c.udf, c.dir), c.posix) << c.udf;
}

namespace {

// Offsets of the fields behind the information length in a file entry and an extended one.
struct EntryFields {
    uint16_t tag;
    // Offset 0 marks a field the plain entry does not have; no real field can be there, because
    // that is where the tag begins. The last two are the place of the two length fields and the
    // size of the fixed part.
    std::size_t objectSize, blocksRecorded, accessTime, modificationTime, creationTime, attributeTime, checkpoint,
        extendedAttributeICB, streamICB, implementation, uniqueID, lengths, header;
};
}  // namespace

TEST(UDFFileEntry, EveryFieldOfPlainAndExtendedEntriesIsReadFromItsPlace) {
    // The extended entry is 40 bytes longer: 8 for the object size, 12 for the creation time, 4
    // reserved and 16 for the stream ICB. This shifts the fields behind them by differing amounts.
    const EntryFields kinds[] = {
        {261, 0, 64, 72, 84, 0, 96, 108, 112, 0, 128, 160, 168, 176},
        {266, 64, 72, 80, 92, 104, 116, 128, 136, 152, 168, 200, 208, 216},
    };
    for (const EntryFields& kind : kinds) {
        SCOPED_TRACE(kind.tag);
        std::vector<uint8_t> block(2048, 0);
        std::span<uint8_t> entry = block;
        // Nearly every field gets a value of its own from here on, so a field read from its
        // neighbour's place is noticed.
        setU32At(entry, 16, 0x01020304);  // ICB tag
        setU16At(entry, 20, 4);
        entry[22] = 5;
        entry[23] = 6;
        setU16At(entry, 24, 7);
        entry[27] = 5;  // file type
        setU32At(entry, 28, 0x0A0B0C0D);
        setU16At(entry, 32, 9);
        // The lowest three bits give the form of the allocation descriptors; 1 means long ones of
        // 16 bytes.
        setU16At(entry, 34, 0x0401);  // long descriptors
        setU32At(entry, 36, 11);
        setU32At(entry, 40, 12);
        setU32At(entry, 44, 0x1234);
        setU16At(entry, 48, 13);
        entry[50] = 14;
        entry[51] = 15;
        setU32At(entry, 52, 16);
        // Larger than 32 bits, with a small low half, so a reader that drops the upper half fails.
        setU64At(entry, 56, 0x100000005ull);
        if (kind.objectSize) setU64At(entry, kind.objectSize, 0x200000006ull);
        setU64At(entry, kind.blocksRecorded, 0x300000007ull);
        const std::size_t times[] = {kind.accessTime, kind.modificationTime, kind.creationTime, kind.attributeTime};
        // The times lie 1000 seconds apart, so two that are exchanged do not compare equal.
        for (std::size_t i = 0; i < 4; ++i)
            if (times[i]) timeStampFromTimePoint(timeStampAt(entry, times[i]), UDFTimePoint(std::chrono::seconds(1'600'000'000 + 1000 * i)), 0);
        setU32At(entry, kind.checkpoint, 17);
        setU32At(entry, kind.extendedAttributeICB, 18);
        setU32At(entry, kind.extendedAttributeICB + 4, 19);
        setU16At(entry, kind.extendedAttributeICB + 8, 20);
        if (kind.streamICB) {
            setU32At(entry, kind.streamICB, 21);
            setU32At(entry, kind.streamICB + 4, 22);
            setU16At(entry, kind.streamICB + 8, 23);
        }
        ImpEntity("*tamber").implementationIdentifier(std::span(entry).subspan(kind.implementation, ImpEntity::byteLength));
        setU64At(entry, kind.uniqueID, 0x400000008ull);
        // There are no extended attributes, so the descriptors start directly behind the fixed
        // part. The next field gives their size, 32 bytes for two.
        setU32At(entry, kind.lengths, 0);
        setU32At(entry, kind.lengths + 4, 32);
        std::span<uint8_t> descriptors = entry.subspan(kind.header);
        setU32At(descriptors, 0, 3000);
        setU32At(descriptors, 4, 40);
        setU16At(descriptors, 8, 1);
        setU32At(descriptors, 16, 2048);
        setU32At(descriptors, 20, 50);
        // Set last, as its CRC covers the fields written above. The length excludes the tag: 176 +
        // 32 - 16 = 192 bytes for the plain entry and 232 for the extended one.
        setTag(block, kind.tag, 0, 3, static_cast<uint16_t>(kind.header + 32 - UDFTagLength));

        TMBRef<UDFFileEntry> parsed = UDFFileEntry::fileEntryFromData(block, 0);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->isExtendedFileEntry, kind.tag == 266);
        EXPECT_EQ(parsed->priorRecordedNumberofDirectEntries, 0x01020304u);
        EXPECT_EQ(parsed->strategyType, 4);
        EXPECT_EQ(parsed->strategyParameter1, 5);
        EXPECT_EQ(parsed->strategyParameter2, 6);
        EXPECT_EQ(parsed->maximumNumberOfEntries, 7);
        EXPECT_EQ(parsed->fileType, 5);
        EXPECT_EQ(parsed->parentICBLocation, 0x0A0B0C0Du);
        EXPECT_EQ(parsed->parentICBPartition, 9);
        EXPECT_EQ(parsed->ICBTagFlags, 0x0401);
        EXPECT_EQ(parsed->allocationType, UDFFileEntry::longDescriptors);
        EXPECT_EQ(parsed->Uid, 11u);
        EXPECT_EQ(parsed->Gid, 12u);
        EXPECT_EQ(parsed->permissions, 0x1234u);
        EXPECT_EQ(parsed->fileLinkCount, 13);
        EXPECT_EQ(parsed->recordFormat, 14);
        EXPECT_EQ(parsed->recordDisplayAttributes, 15);
        EXPECT_EQ(parsed->recordLength, 16u);
        EXPECT_EQ(parsed->informationLength, 0x100000005ull);
        // A plain entry stores no object size and reports its information length instead.
        EXPECT_EQ(parsed->objectSize, kind.objectSize ? 0x200000006ull : 0x100000005ull);
        EXPECT_EQ(parsed->logicalBlocksRecorded, 0x300000007ull);
        EXPECT_EQ(parsed->accessTime, dateAt(entry, kind.accessTime));
        EXPECT_EQ(parsed->modificationTime, dateAt(entry, kind.modificationTime));
        EXPECT_EQ(parsed->attributeTime, dateAt(entry, kind.attributeTime));
        EXPECT_EQ(parsed->creationTime.has_value(), kind.creationTime != 0);
        if (kind.creationTime) { EXPECT_EQ(parsed->creationTime, dateAt(entry, kind.creationTime)); }
        // Without this, two dates that both failed to decode would pass the comparisons above.
        EXPECT_NE(parsed->accessTime, parsed->modificationTime);
        EXPECT_EQ(parsed->checkpoint, 17u);
        EXPECT_EQ(parsed->extAttrICBLength, 18u);
        EXPECT_EQ(parsed->extAttrICBLocation, 19u);
        EXPECT_EQ(parsed->extAttrICBPartition, 20);
        EXPECT_EQ(parsed->streamICBLength, kind.streamICB ? 21u : 0u);
        EXPECT_EQ(parsed->streamICBLocation, kind.streamICB ? 22u : 0u);
        EXPECT_EQ(parsed->streamICBPartition, kind.streamICB ? 23 : 0);
        EXPECT_EQ(parsed->impEntity.identifier, "*tamber");
        EXPECT_EQ(parsed->uniqueID, 0x400000008ull);
        ASSERT_EQ(parsed->allocationDescriptors.size(), 2u);
        EXPECT_EQ(parsed->allocationDescriptors[0].fileLength, 3000u);
        EXPECT_EQ(parsed->allocationDescriptors[0].fileLocation, 40u);
        EXPECT_EQ(parsed->allocationDescriptors[0].filePartition, 1);
        EXPECT_EQ(parsed->allocationDescriptors[1].fileLocation, 50u);
        EXPECT_EQ(parsed->fileLocation, 40u);
        // The sum of the two descriptors, 3000 + 2048, independent of the information length,
        // which was set to something else. The location above is that of the first descriptor.
        EXPECT_EQ(parsed->fileLength, 5048u);

        // The fixed part and 2048 bytes of descriptors cannot fit in a block of 2048.
        setU32At(entry, kind.lengths + 4, 2048);  // descriptors beyond the block
        // The tag is renewed so that it is valid again, which leaves the length as the reason for
        // the rejection.
        setTag(block, kind.tag, 0, 3, static_cast<uint16_t>(kind.header - UDFTagLength));
        EXPECT_FALSE(UDFFileEntry::fileEntryFromData(block, 0));
        EXPECT_FALSE(UDFFileEntry::fileEntryFromData(std::span<const uint8_t>(block).first(kind.header - 1), 0))
            << "header cut short";
    }
}
