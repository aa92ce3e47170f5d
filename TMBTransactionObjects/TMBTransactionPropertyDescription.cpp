/*
 * Fills a description from its declaration and derives the attribute dictionary from the type code
 * and options.
 */
#include "TMBTransactionPropertyDescription.h"

namespace {
TMBValue derivedAttributes(const std::string& encodedType, uint32_t options) {
    TMBValue attributes(TMBValue::Dictionary{});
    attributes.set(TMBValue("T"), TMBValue(encodedType));
    // The read-only and copy attributes are told by the presence of their key; "D" is added
    // unconditionally.
    if (options & TMBPropertyReadOnly) attributes.set(TMBValue("R"), TMBValue(std::string()));
    if (options & TMBPropertyCopy) attributes.set(TMBValue("C"), TMBValue(std::string()));
    attributes.set(TMBValue("D"), TMBValue(std::string()));
    return attributes;
}
}  // namespace

// Members initialise in declaration order, so propertyAttributes_ reads encodedType before
// propertyEncodedType_ moves from it; swapping those two fields would derive the attributes from a
// moved-from string.
TMBTransactionPropertyDescription::TMBTransactionPropertyDescription(std::string name, const TMBTransactionClass* valueClass,
                                                                     std::string inverseName, uint32_t options, std::string encodedType,
                                                                     bool declaredBackLink)
    : propertyName_(std::move(name)),
      propertyOptions_(options),
      propertyAttributes_(derivedAttributes(encodedType, options)),
      propertyEncodedType_(std::move(encodedType)),
      inversePropertyName_(std::move(inverseName)),
      valueClass_(valueClass),
      declaredBackLink_(declaredBackLink) {}
