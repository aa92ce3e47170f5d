/*
 * Gives model classes short static functions that build property descriptions. One macro, expanded
 * once per kind, writes the same eight overloads for each; they fill missing parts with null, an
 * empty string or 0 and pass them to make, the single place that constructs. The chaining methods
 * then call the base class and return the derived type, so further calls can follow.
 */
#pragma once
// The constructor family model classes declare their properties with. Each form forwards to
// initWithName:class:inverse:options: with the parts it is given (none / 0 for the others); the array,
// set and dictionary forms add their kind bit. Chain .attributes("...") to declare the property:
//   TMBtpd::property("count").attributes("TI,D")
//   TMBtpd::array("items", "owner", TMBExampleItem::transactionClass()).attributes("T@,D")
#include <cstdint>
#include <string_view>

#include "TMBTransactionPropertyDescription.h"

class TMBtpd : public TMBTransactionPropertyDescription {
public:
    using TMBTransactionPropertyDescription::TMBTransactionPropertyDescription;
    using Class = TMBTransactionClass;

// The kind bit is combined with the caller's options by |, so options cannot remove it:
// array(name, inverse, options) passes options | TMBPropertyArray. A call picks its overload by
// argument type, so a second string is taken as the inverse and a number as options.
#define TMBTPD_FAMILY(family, kindBit)                                                                                  \
    static TMBtpd family(std::string_view name) { return make(name, nullptr, {}, kindBit); }                            \
    static TMBtpd family(std::string_view name, std::string_view inverse) { return make(name, nullptr, inverse, kindBit); } \
    static TMBtpd family(std::string_view name, const Class& valueClass) { return make(name, &valueClass, {}, kindBit); } \
    static TMBtpd family(std::string_view name, uint32_t options) { return make(name, nullptr, {}, options | kindBit); } \
    static TMBtpd family(std::string_view name, std::string_view inverse, const Class& valueClass) {                    \
        return make(name, &valueClass, inverse, kindBit);                                                               \
    }                                                                                                                   \
    static TMBtpd family(std::string_view name, std::string_view inverse, uint32_t options) {                           \
        return make(name, nullptr, inverse, options | kindBit);                                                         \
    }                                                                                                                   \
    static TMBtpd family(std::string_view name, const Class& valueClass, uint32_t options) {                            \
        return make(name, &valueClass, {}, options | kindBit);                                                          \
    }                                                                                                                   \
    static TMBtpd family(std::string_view name, std::string_view inverse, const Class& valueClass, uint32_t options) {  \
        return make(name, &valueClass, inverse, options | kindBit);                                                     \
    }

    TMBTPD_FAMILY(property, 0u)
    TMBTPD_FAMILY(array, TMBPropertyArray)
    TMBTPD_FAMILY(set, TMBPropertySet)
    TMBTPD_FAMILY(dictionary, TMBPropertyDictionary)
#undef TMBTPD_FAMILY

    static TMBtpd propertyWithName(std::string_view name, uint32_t options) { return make(name, nullptr, {}, options); }
    // Takes the options before the inverse; the macro's form has them the other way round, and
    // both lead to the same call of make.
    static TMBtpd property(std::string_view name, uint32_t options, std::string_view inverse) {
        return make(name, nullptr, inverse, options);
    }

    // Hides the base method to keep the chain's type TMBtpd. The returned reference is to the
    // object itself, often a temporary, so copy the description before the full expression ends.
    TMBtpd& attributes(std::string_view declaration) {
        TMBTransactionPropertyDescription::attributes(declaration);
        return *this;
    }
    TMBtpd& implements(const std::string& accessorName, TMBAccessorFunction function = {}) {
        TMBTransactionPropertyDescription::implements(accessorName, std::move(function));
        return *this;
    }
    TMBtpd& companion(std::string_view declaration) {
        TMBTransactionPropertyDescription::companion(declaration);
        return *this;
    }

private:
    // Copies the name and inverse into strings, so the views need to last just for this call;
    // valueClass goes on as a pointer, null when no class was given.
    static TMBtpd make(std::string_view name, const Class* valueClass, std::string_view inverse, uint32_t options) {
        return TMBtpd(std::string(name), valueClass, std::string(inverse), options);
    }
};
