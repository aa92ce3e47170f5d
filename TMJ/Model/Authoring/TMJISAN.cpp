/*
 * Checks written ISANs and extracts their digits. The text is first split into digits and check
 * characters, purely by form, and the check characters are then computed from the digits and
 * compared. The root and version digits share one string, so the version check runs over the root
 * digits as well.
 */
#include "TMJISAN.h"

#include <cctype>

namespace {
constexpr std::size_t groupLength = 4;
constexpr std::size_t rootGroups = 4;
constexpr std::size_t versionGroups = 2;
constexpr const char* checkAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
    return -1;
}

// Reads groups of four hexadecimal digits, each followed by "-", into `digits`; false when the text
// at `position` does not hold them.
bool readGroups(const std::string& text, std::size_t& position, std::size_t groups, std::string& digits) {
    for (std::size_t g = 0; g < groups; ++g) {
        // Room is needed for four digits and the hyphen, so the text cannot end right after a
        // group. On success the position stands on the check character.
        if (position + groupLength + 1 > text.size()) return false;
        for (std::size_t i = 0; i < groupLength; ++i) {
            const char c = text[position + i];
            if (hexValue(c) < 0) return false;
            digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        position += groupLength;
        if (text[position++] != '-') return false;
    }
    return true;
}

// Takes whatever character stands there. One outside the check alphabet therefore shows up later
// as a wrong check character, not as a malformed text.
bool readCheckCharacter(const std::string& text, std::size_t& position, char& check) {
    if (position >= text.size()) return false;
    check = static_cast<char>(std::toupper(static_cast<unsigned char>(text[position++])));
    return true;
}

// The digits of a well-formed ISAN and its check characters; none when it is malformed.
struct Parsed {
    std::string digits;
    char rootCheck = 0;
    std::optional<char> versionCheck;
};

std::optional<Parsed> parse(const std::string& isan) {
    Parsed parsed;
    std::size_t position = 0;
    if (!readGroups(isan, position, rootGroups, parsed.digits) || !readCheckCharacter(isan, position, parsed.rootCheck))
        return std::nullopt;
    // A root alone ends here after 21 characters. Anything more must be a complete version part,
    // 33 characters in all.
    if (position == isan.size()) return parsed;
    if (isan[position++] != '-') return std::nullopt;
    char check = 0;
    if (!readGroups(isan, position, versionGroups, parsed.digits) || !readCheckCharacter(isan, position, check) || position != isan.size())
        return std::nullopt;
    parsed.versionCheck = check;
    return parsed;
}
}  // namespace

std::optional<char> TMJISAN::checkCharacter(const std::string& digits, std::size_t length) {
    if (digits.size() < length) return std::nullopt;
    int p = 36;
    for (std::size_t i = 0; i < length; ++i) {
        const int value = hexValue(digits[i]);
        if (value < 0) return std::nullopt;
        int s = (p + value) % 36;
        // A remainder of 0 becomes 36. Otherwise p would turn 0, whereas now it stays within 1 to
        // 36.
        if (s == 0) s = 36;
        p = (2 * s) % 37;
    }
    // The digit "1" gives s = 1, p = 2 and check 35, which is "Z"; "0" gives s = 36, p = 35 and
    // "2". For p = 1 the difference would be 36, one past the alphabet, hence 0.
    const int check = p == 1 ? 0 : 37 - p;
    return checkAlphabet[check];
}

TMJISAN::Validity TMJISAN::validate(const std::string& isan) {
    if (isan.empty()) return Validity::valid;
    const std::optional<Parsed> parsed = parse(isan);
    if (!parsed) return Validity::malformed;
    const std::size_t rootDigits = rootGroups * groupLength;
    // The root check covers the first 16 digits only, even when a version follows.
    if (checkCharacter(parsed->digits, rootDigits) != parsed->rootCheck) return Validity::wrongCheckCharacter;
    if (parsed->versionCheck && checkCharacter(parsed->digits, parsed->digits.size()) != *parsed->versionCheck)
        return Validity::wrongCheckCharacter;
    return Validity::valid;
}

std::string TMJISAN::digitsOf(const std::string& isan) {
    if (validate(isan) != Validity::valid || isan.empty()) return {};
    // A valid text that is not empty has parsed before, so the result can be used unchecked.
    return parse(isan)->digits;
}
