#include "UDFStrings.h"

#include <algorithm>

#include <vector>

namespace {

constexpr char16_t replacementCharacter = 0xFFFD;

// UTF-8 to UTF-16 code units; malformed sequences become U+FFFD.
std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string units;
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<uint8_t>(text[i]);
        unsigned length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            units.push_back(replacementCharacter);
            ++i;
            continue;
        }
        uint32_t code = length == 1 ? byte : byte & (0x7F >> length);
        bool valid = true;
        for (unsigned k = 1; k < length; ++k) {
            auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            units.push_back(replacementCharacter);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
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

}  // namespace

std::size_t setOSTACompactEncodingString(std::string_view string, uint8_t* buffer, std::size_t fieldSize,
                                         bool withLength) {
    std::size_t room = withLength ? (fieldSize > 0 ? fieldSize - 1 : 0) : fieldSize;
    if (string.empty() || room <= 1) return 0;
    std::u16string units = utf16FromUtf8(string);
    if (units.size() > 255) units.resize(255);
    std::size_t wide = 0;
    while (wide < units.size() && units[wide] <= 0xFF) ++wide;
    uint8_t compressionID = 8;
    if (wide < units.size()) {
        if (wide >= 128) units.resize(wide - 1);
        else compressionID = 16;
    }
    std::size_t bytesPerCharacter = compressionID / 8;
    std::size_t count = std::min(units.size(), (room - 1) / bytesPerCharacter);
    if (compressionID == 16 && count < units.size() && count > 0 && isHighSurrogate(units[count - 1])) --count;
    std::size_t used = 1 + count * bytesPerCharacter;
    if (buffer) {
        buffer[0] = compressionID;
        for (std::size_t i = 0; i < count; ++i) {
            if (compressionID == 8) {
                buffer[1 + i] = static_cast<uint8_t>(units[i]);
            } else {
                buffer[1 + 2 * i] = static_cast<uint8_t>(units[i] >> 8);
                buffer[2 + 2 * i] = static_cast<uint8_t>(units[i]);
            }
        }
        if (withLength) buffer[fieldSize - 1] = static_cast<uint8_t>(used);
    }
    return used;
}

std::optional<std::string> getOSTACompactEncodingString(const uint8_t* field, std::size_t fieldSize) {
    if (fieldSize < 2) return std::nullopt;
    std::size_t used = field[fieldSize - 1];
    if (used < 1 || used > fieldSize - 1) used = fieldSize - 1;
    uint8_t compressionID = field[0];
    std::u16string units;
    if (compressionID == 8) {
        // Plain ASCII, the common case, is already UTF-8.
        if (std::all_of(field + 1, field + used, [](uint8_t byte) { return byte < 0x80; }))
            return std::string(field + 1, field + used);
        for (std::size_t i = 1; i < used; ++i) units.push_back(field[i]);
    } else if (compressionID == 16) {
        for (std::size_t i = 1; i + 1 < used; i += 2)
            units.push_back(static_cast<char16_t>((field[i] << 8) | field[i + 1]));
    } else {
        return std::nullopt;
    }
    return utf8FromUtf16(units);
}

void setISODString(uint8_t* field, std::size_t fieldSize, std::string_view string, bool withLength) {
    std::size_t room = withLength ? (fieldSize > 0 ? fieldSize - 1 : 0) : fieldSize;
    for (std::size_t i = 0; i < fieldSize; ++i) field[i] = ' ';
    std::size_t count = std::min(room, string.size());
    for (std::size_t i = 0; i < count; ++i) {
        char c = string[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        bool keep = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        field[i] = static_cast<uint8_t>(keep ? c : '_');
    }
    if (withLength && fieldSize > 0) field[fieldSize - 1] = static_cast<uint8_t>(count);
}

std::string stringFromFixedAscii(const uint8_t* bytes, std::size_t size) {
    while (size > 0 && bytes[size - 1] == 0) --size;
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

std::string stringFromUdfEntity(const uint8_t* identifier) { return stringFromFixedAscii(identifier + 1, 23); }
std::string stringFromImpEntity(const uint8_t* identifier) { return stringFromFixedAscii(identifier + 1, 23); }
std::string stringFromDomainEntity(const uint8_t* identifier) { return stringFromFixedAscii(identifier + 1, 23); }
std::string stringFromAppEntity(const uint8_t* identifier) { return stringFromFixedAscii(identifier + 1, 23); }

std::size_t moveStringData(std::string_view string, uint8_t* buffer, std::size_t size) {
    std::size_t count = std::min(size, string.size());
    while (count > 0 && count < string.size() && (static_cast<uint8_t>(string[count]) & 0xC0) == 0x80) --count;
    for (std::size_t i = 0; i < size; ++i) buffer[i] = i < count ? static_cast<uint8_t>(string[i]) : 0;
    return count;
}
