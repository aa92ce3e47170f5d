#pragma once
// Character fields of UDF descriptors: OSTA compressed unicode (CS0) names and d-strings, ISO
// d-character strings, fixed-width byte strings and the identifier part of entity identifiers.
// Strings are UTF-8 on our side; CS0 counts characters as UTF-16 code units.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Writes the string in CS0 into a field of fieldSize bytes (buffer null: only measures) and answers
// the bytes used, compression ID included. With withLength the field is a d-string whose last byte
// receives the used length. An empty string, or a field with no room for a character, writes nothing
// and answers 0 (an empty d-string is all zeros).
std::size_t setOSTACompactEncodingString(std::string_view string, uint8_t* buffer, std::size_t fieldSize,
                                         bool withLength);
// Reads a CS0 d-string of fieldSize bytes; no string for an unknown compression ID.
std::optional<std::string> getOSTACompactEncodingString(const uint8_t* field, std::size_t fieldSize);

// Writes an ISO d-character string: the field filled with spaces, lower case made upper case,
// anything but letters and digits made "_", at most fieldSize bytes (fieldSize - 1 with withLength,
// whose last byte then receives the length).
void setISODString(uint8_t* field, std::size_t fieldSize, std::string_view string, bool withLength);

// The bytes with trailing zero bytes removed.
std::string stringFromFixedAscii(const uint8_t* bytes, std::size_t size);
// The 23 identifier bytes of a 32-byte entity identifier with trailing zero bytes removed.
std::string stringFromUdfEntity(const uint8_t* identifier);
std::string stringFromImpEntity(const uint8_t* identifier);
std::string stringFromDomainEntity(const uint8_t* identifier);
std::string stringFromAppEntity(const uint8_t* identifier);

// Copies at most size bytes of the string (UTF-8, never cutting a character) and zero-fills the rest
// of the field; answers the bytes copied.
std::size_t moveStringData(std::string_view string, uint8_t* buffer, std::size_t size);
