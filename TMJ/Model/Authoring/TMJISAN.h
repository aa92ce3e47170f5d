#pragma once
// ISAN numbers of a job's content (ISO 15706): the check of a written ISAN, with or without its
// version part, and the check characters (ISO/IEC 7064, MOD 37,36) of its hexadecimal digits.
#include <optional>
#include <string>

class TMJISAN {
public:
    enum class Validity { valid = 0, malformed = 1, wrongCheckCharacter = 2 };

    // validateISAN: "XXXX-XXXX-XXXX-XXXX-C" or "XXXX-XXXX-XXXX-XXXX-C-XXXX-XXXX-C" (hexadecimal digits
    // of either case, check characters compared in upper case); the empty string is valid.
    static Validity validate(const std::string& isan);
    // ISANCheckCharacterFromString:length: the check character of the first `length` characters of a
    // string of hexadecimal digits; none when one of them is not a hexadecimal digit or the string is
    // shorter.
    static std::optional<char> checkCharacter(const std::string& digits, std::size_t length);
    // The 16 or 24 hexadecimal digits of a valid ISAN, in upper case; empty for the empty ISAN.
    static std::string digitsOf(const std::string& isan);
};
