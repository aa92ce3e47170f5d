/*
 * TMBFormat wraps each of its arguments in a TMBFormatArgument and passes the list to
 * TMBFormatList. The constructor chosen at compile time records the kind of the value, and the
 * as... methods later convert it to what the conversion letter asks for. A mismatch between letter
 * and argument therefore gives a converted value, not a misread one.
 */
#pragma once
// printf-style formatting with type-safe arguments: "%@" and "%s" take any string, the integer and
// floating conversions take any number (length modifiers such as "l" and "q" are accepted and ignored).
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class TMBFormatArgument {
public:
    enum class Kind { Signed, Unsigned, Floating, Text };
    template <class T, std::enable_if_t<std::is_integral_v<T> && std::is_signed_v<T>, int> = 0>
    TMBFormatArgument(T v) : kind_(Kind::Signed), signed_(v) {}
    // bool is an unsigned integral type, so true is stored as 1 and prints as "1".
    template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_signed_v<T>, int> = 0>
    TMBFormatArgument(T v) : kind_(Kind::Unsigned), unsigned_(v) {}
    // An enum value is stored as its underlying integer and prints as that number.
    template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    TMBFormatArgument(T v) : TMBFormatArgument(static_cast<std::underlying_type_t<T>>(v)) {}
    TMBFormatArgument(double v) : kind_(Kind::Floating), floating_(v) {}
    TMBFormatArgument(std::string_view v) : kind_(Kind::Text), text_(v) {}
    TMBFormatArgument(const std::string& v) : kind_(Kind::Text), text_(v) {}
    // A null pointer must be replaced here, because a std::string can't be built from one.
    TMBFormatArgument(const char* v) : kind_(Kind::Text), text_(v ? v : "(null)") {}

    Kind kind() const { return kind_; }
    int64_t asSigned() const;
    uint64_t asUnsigned() const;
    double asFloating() const;
    std::string asText() const;

private:
    // Selects which one of the four members below holds the value; the others keep their defaults.
    Kind kind_;
    int64_t signed_ = 0;
    uint64_t unsigned_ = 0;
    double floating_ = 0;
    std::string text_;
};

std::string TMBFormatList(std::string_view format, const std::vector<TMBFormatArgument>& arguments);

template <class... Args>
std::string TMBFormat(std::string_view format, const Args&... arguments) {
    return TMBFormatList(format, std::vector<TMBFormatArgument>{TMBFormatArgument(arguments)...});
}
