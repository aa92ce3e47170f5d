#pragma once
// Character fields of UDF descriptors: OSTA compressed unicode (CS0) names and d-strings, ISO
// d-character strings, fixed-width byte strings and the identifier part of entity identifiers.
// Strings are UTF-8 on our side; CS0 counts characters as UTF-16 code units.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Writes the string in CS0 into the field and answers the bytes used, compression ID included. With
// withLength the field is a d-string whose last byte receives the used length. An empty string, or
// a field with no room for a character, writes nothing and answers 0 (an empty d-string is all zeros).
std::size_t setOSTACompactEncodingString(std::string_view string, std::span<uint8_t> field, bool withLength);
// The bytes setOSTACompactEncodingString would use in a field of fieldSize bytes.
std::size_t measureOSTACompactEncodingString(std::string_view string, std::size_t fieldSize, bool withLength);
// Reads a CS0 d-string field; no string for an unknown compression ID or a field under 2 bytes.
std::optional<std::string> getOSTACompactEncodingString(std::span<const uint8_t> field);

// Writes an ISO d-character string: the field filled with spaces, lower case made upper case,
// anything but letters and digits made "_", at most the field's size (one less with withLength,
// whose last byte then receives the length).
void setISODString(std::span<uint8_t> field, std::string_view string, bool withLength);

// The bytes with trailing zero bytes removed.
std::string stringFromFixedAscii(std::span<const uint8_t> bytes);
// The 23 identifier bytes of a 32-byte entity identifier with trailing zero bytes removed (empty
// when the bytes are too short to hold them).
std::string stringFromUdfEntity(std::span<const uint8_t> identifier);
std::string stringFromImpEntity(std::span<const uint8_t> identifier);
std::string stringFromDomainEntity(std::span<const uint8_t> identifier);
std::string stringFromAppEntity(std::span<const uint8_t> identifier);

// Copies as much of the string as the field holds (UTF-8, never cutting a character) and zero-fills
// the rest of the field; answers the bytes copied.
std::size_t moveStringData(std::string_view string, std::span<uint8_t> field);
