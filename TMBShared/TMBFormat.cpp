/*
 * Formats in two layers: TMBFormatList scans the format and pairs each conversion with the next
 * argument, and formatOne lets snprintf print that one value. Before printing, the argument is
 * converted to the type the conversion needs through the asSigned, asUnsigned, asFloating or
 * asText method. So the type snprintf reads always matches the type passed, whatever the caller
 * supplied.
 */
#include "TMBFormat.h"

#include <cstdio>

int64_t TMBFormatArgument::asSigned() const {
    switch (kind_) {
    case Kind::Signed: return signed_;
    case Kind::Unsigned: return static_cast<int64_t>(unsigned_);
    // The fraction is dropped toward zero: 2.9 gives 2 and -2.9 gives -2.
    case Kind::Floating: return static_cast<int64_t>(floating_);
    case Kind::Text: return 0;
    }
    return 0;
}

uint64_t TMBFormatArgument::asUnsigned() const {
    // A negative signed value wraps modulo 2^64, so -1 under "%u" prints 18446744073709551615.
    return kind_ == Kind::Unsigned ? unsigned_ : static_cast<uint64_t>(asSigned());
}

double TMBFormatArgument::asFloating() const {
    switch (kind_) {
    case Kind::Signed: return static_cast<double>(signed_);
    case Kind::Unsigned: return static_cast<double>(unsigned_);
    case Kind::Floating: return floating_;
    case Kind::Text: return 0;
    }
    return 0;
}

std::string TMBFormatArgument::asText() const {
    switch (kind_) {
    case Kind::Signed: return std::to_string(signed_);
    case Kind::Unsigned: return std::to_string(unsigned_);
    case Kind::Floating: {
        char buffer[64];
        // "%g" keeps six significant digits, so 1234567.0 becomes 1.23457e+06.
        std::snprintf(buffer, sizeof buffer, "%g", floating_);
        return buffer;
    }
    case Kind::Text: return text_;
    }
    return {};
}

namespace {

// Covers flags, width and precision together. A '*' is not accepted, so widths and precisions have
// to be written as digits.
bool isFlagOrWidth(char c) {
    return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || (c >= '1' && c <= '9') || c == '.';
}

bool isLengthModifier(char c) { return c == 'l' || c == 'h' || c == 'q' || c == 'z' || c == 'j' || c == 't' || c == 'L'; }

std::string formatOne(const std::string& flags, char conversion, const TMBFormatArgument& argument) {
    char buffer[512];
    std::string spec = "%" + flags;
    switch (conversion) {
    case 'd': case 'i':
        // The caller's length modifiers were already skipped, and "ll" is put in to match the cast
        // below: "%5ld" arrives with flags "5" and becomes "%5lld".
        spec += "lld";
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<long long>(argument.asSigned()));
        return buffer;
    case 'u': case 'x': case 'X': case 'o':
        spec += "ll";
        spec += conversion;
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned long long>(argument.asUnsigned()));
        return buffer;
    case 'c':
        spec += 'c';
        std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<int>(argument.asSigned()));
        return buffer;
    case 'f': case 'F': case 'g': case 'G': case 'e': case 'E':
        spec += conversion;
        std::snprintf(buffer, sizeof buffer, spec.c_str(), argument.asFloating());
        return buffer;
    // Takes '@', 's' and every conversion letter not listed above. Numbers work here too, since
    // asText spells them out.
    default: {
        std::string text = argument.asText();
        // Plain text skips the buffer and keeps its full length; with a width or precision the
        // result is limited to the buffer's 511 characters.
        if (flags.empty()) return text;
        spec += 's';
        std::snprintf(buffer, sizeof buffer, spec.c_str(), text.c_str());
        return buffer;
    }
    }
}

}  // namespace

std::string TMBFormatList(std::string_view format, const std::vector<TMBFormatArgument>& arguments) {
    std::string out;
    out.reserve(format.size() + 16 * arguments.size());
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' that is the last character has no conversion after it and is copied as it stands.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        size_t j = i + 1;
        if (format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        std::string flags;
        while (j < format.size() && isFlagOrWidth(format[j])) flags += format[j++];
        while (j < format.size() && isLengthModifier(format[j])) ++j;
        // The format ended inside a specification, so it is copied unchanged from its '%': "up
        // 5%3" stays "up 5%3".
        if (j >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        char conversion = format[j];
        // A conversion without an argument left prints nothing, so "%d of %d" with only 3 gives "3
        // of ". Surplus arguments are ignored.
        if (next < arguments.size()) out += formatOne(flags, conversion, arguments[next++]);
        i = j;
    }
    return out;
}
