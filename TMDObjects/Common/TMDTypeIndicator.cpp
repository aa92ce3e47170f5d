/*
 * Turns a type word back into characters and uses them to word the error when two words differ.
 */
#include "TMDTypeIndicator.h"

#include "TMBFormat.h"
#include "TMBShared.h"

std::string TMDTypeIndicator::text(uint32_t value) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>(value >> shift);
        // The word 0x49004458 comes out as "I?DX".
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return text;
}

bool TMDTypeIndicator::check(uint32_t found, uint32_t expected, TMBErrorRef* error) {
    if (found == expected) return true;
    return TMBShared::returnError(error, TMBFormat("the type indicator is \"%@\" instead of \"%@\"", text(found), text(expected)));
}
