/*
 * Converts between UTF-8 strings and the string forms of descriptor fields. Writing compact
 * Unicode goes from UTF-8 to UTF-16 units, then picks one or two bytes per unit and cuts the text
 * to the field; reading goes the opposite way. Measuring and writing share compactEncoding, so
 * they agree on the size. The remaining functions handle upper-case ISO names, zero-padded
 * identifiers and plain UTF-8 copied into a fixed field.
 */
#include "UDFStrings.h"

#include <algorithm>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "UDFEntityIdentifierFields.h"
#include "UDFFieldReader.h"

namespace {

constexpr char16_t replacementCharacter = 0xFFFD;

// UTF-8 to UTF-16 code units; malformed sequences become U+FFFD.
std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string units;
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<uint8_t>(text[i]);
        // The lead byte tells the length of the sequence; 0 marks a byte that cannot start one,
        // such as a stray continuation byte.
        unsigned length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            units.push_back(replacementCharacter);
            // Only one byte is skipped, so decoding resumes at the very next one. A text ending in
            // the cut-off sequence E2 82 therefore yields two replacement characters.
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three and
        // 0x07 for four.
        uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
        bool valid = true;
        for (unsigned k = 1; k < length; ++k) {
            auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        // Smallest code point allowed for each length, which rejects overlong forms: C0 80 decodes
        // to 0, below the 0x80 needed for two bytes.
        static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            units.push_back(replacementCharacter);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600, which
            // splits into D83D and DE00.
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return units;
}

// Expects a valid code point, as its caller replaces lone surrogates first. U+20AC takes the third
// branch and becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        uint32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, replacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// A string as CS0 takes it into a field: its compression ID and the UTF-16 code units that fit.
// Nothing is written when the string is empty or the field has no room beyond the compression ID.
struct CompactEncoding {
    bool written = false;
    uint8_t compressionID = 8;
    std::u16string units;
    std::size_t byteLength() const { return written ? 1 + units.size() * (compressionID / 8) : 0; }
};

CompactEncoding compactEncoding(std::string_view string, std::size_t fieldSize, bool withLength) {
    // Room for the compression ID and the characters; with a length byte, the field's last byte is
    // set aside.
    std::size_t room = withLength ? (fieldSize > 0 ? fieldSize - 1 : 0) : fieldSize;
    CompactEncoding encoding;
    if (string.empty() || room <= 1) return encoding;
    std::u16string units = utf16FromUtf8(string);
    if (units.size() > 255) units.resize(255);
    std::size_t wide = 0;
    while (wide < units.size() && units[wide] <= 0xFF) ++wide;
    uint8_t compressionID = 8;
    if (wide < units.size()) {
        // One wide character would double the size of all the others. After 128 or more narrow
        // units the text is therefore cut ahead of the first wide one and stays at one byte each:
        // with the first wide unit at index 200, 199 units remain. An earlier wide unit switches
        // the whole string to two bytes.
        if (wide >= 128) units.resize(wide - 1);
        else compressionID = 16;
    }
    std::size_t bytesPerCharacter = compressionID / 8;
    std::size_t count = std::min(units.size(), (room - 1) / bytesPerCharacter);
    // A cut between the halves of a surrogate pair would leave a lone high surrogate, so that half
    // is dropped too.
    if (compressionID == 16 && count < units.size() && count > 0 && isHighSurrogate(units[count - 1])) --count;
    units.resize(count);
    encoding.written = true;
    encoding.compressionID = compressionID;
    encoding.units = std::move(units);
    return encoding;
}

// The identifier bytes of an entity identifier; none when `entity` is too short to hold them.
std::span<const uint8_t> entityIdentifierBytes(std::span<const uint8_t> entity) {
    return UDFFieldReader(entity).bytes(UDFEntityIdentifierFields::identifier);
}

}  // namespace

std::size_t measureOSTACompactEncodingString(std::string_view string, std::size_t fieldSize, bool withLength) {
    return compactEncoding(string, fieldSize, withLength).byteLength();
}

// Returns the bytes used, compression ID included but not the length byte. "Ab" in a 32-byte field
// with length gives 08 41 62, a last byte of 3 and the result 3. Bytes in between keep their
// former content, and when nothing is encoded the whole field is left untouched.
std::size_t setOSTACompactEncodingString(std::string_view string, std::span<uint8_t> field, bool withLength) {
    const CompactEncoding encoding = compactEncoding(string, field.size(), withLength);
    const std::size_t used = encoding.byteLength();
    if (used == 0) return 0;
    TMBByteWriter writer;
    writer.u8(encoding.compressionID);
    for (char16_t unit : encoding.units) {
        if (encoding.compressionID == 8) writer.u8(static_cast<uint8_t>(unit));
        else writer.u16be(static_cast<uint16_t>(unit));
    }
    std::ranges::copy(writer.bytes(), field.begin());
    if (withLength) field.back() = static_cast<uint8_t>(used);
    return used;
}

std::optional<std::string> getOSTACompactEncodingString(std::span<const uint8_t> field) {
    if (field.size() < 2) return std::nullopt;
    std::size_t used = field.back();
    // A length of 0 or one reaching into the length byte itself is replaced by all the bytes ahead
    // of it, so such a field is still decoded.
    if (used < 1 || used > field.size() - 1) used = field.size() - 1;
    TMBByteReader reader(field.first(used));
    const uint8_t compressionID = reader.u8();
    std::u16string units;
    if (compressionID == 8) {
        const std::span<const uint8_t> characters = reader.bytes(used - 1);
        // Plain ASCII, the common case, is already UTF-8.
        if (std::ranges::all_of(characters, [](uint8_t byte) { return byte < 0x80; }))
            return std::string(characters.begin(), characters.end());
        // Each byte is a code point up to U+00FF and is widened to one unit, since those from 0x80
        // on need two bytes in UTF-8.
        units.assign(characters.begin(), characters.end());
    } else if (compressionID == 16) {
        while (reader.remaining() >= 2) units.push_back(static_cast<char16_t>(reader.u16be()));
    } else {
        return std::nullopt;
    }
    return utf8FromUtf16(units);
}

// Works on bytes, not characters: "readme.txt" becomes "README_TXT", and a two-byte UTF-8 letter
// becomes two underscores. The rest of the field stays blank, and the length byte, if asked for,
// replaces the last blank.
void setISODString(std::span<uint8_t> field, std::string_view string, bool withLength) {
    std::size_t room = withLength ? (field.empty() ? 0 : field.size() - 1) : field.size();
    std::ranges::fill(field, ' ');
    std::size_t count = std::min(room, string.size());
    for (std::size_t i = 0; i < count; ++i) {
        char c = string[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        bool keep = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        field[i] = static_cast<uint8_t>(keep ? c : '_');
    }
    if (withLength && !field.empty()) field.back() = static_cast<uint8_t>(count);
}

// Strips only the zeros at the end; one between other bytes stays in the string.
std::string stringFromFixedAscii(std::span<const uint8_t> bytes) {
    std::size_t size = bytes.size();
    while (size > 0 && bytes[size - 1] == 0) --size;
    return std::string(bytes.begin(), bytes.begin() + size);
}

// These four give the same result for the same bytes: only the identifier is read, not the flags
// or the suffix, whose meaning differs between the kinds of entity.
std::string stringFromUdfEntity(std::span<const uint8_t> identifier) { return stringFromFixedAscii(entityIdentifierBytes(identifier)); }
std::string stringFromImpEntity(std::span<const uint8_t> identifier) { return stringFromFixedAscii(entityIdentifierBytes(identifier)); }
std::string stringFromDomainEntity(std::span<const uint8_t> identifier) { return stringFromFixedAscii(entityIdentifierBytes(identifier)); }
std::string stringFromAppEntity(std::span<const uint8_t> identifier) { return stringFromFixedAscii(entityIdentifierBytes(identifier)); }

// Steps back when the cut would fall inside a UTF-8 sequence: "a" followed by C3 A9 in a 2-byte
// field keeps only "a", fills the other byte with zero and returns 1. A string that fills the
// field exactly has no terminating zero.
std::size_t moveStringData(std::string_view string, std::span<uint8_t> field) {
    std::size_t count = std::min(field.size(), string.size());
    while (count > 0 && count < string.size() && (static_cast<uint8_t>(string[count]) & 0xC0) == 0x80) --count;
    for (std::size_t i = 0; i < field.size(); ++i) field[i] = i < count ? static_cast<uint8_t>(string[i]) : 0;
    return count;
}
