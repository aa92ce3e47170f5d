/*
 * Derives the texts of an error from its domain, code and information dictionary. The constructor
 * replaces a userInfo of another type with an empty dictionary, so later lookups by key can rely
 * on having one.
 */
#include "TMBError.h"

#include <functional>

#include "TMBFormat.h"

TMBError::TMBError(std::string domain, int64_t code, TMBValue userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {
    if (userInfo_.type() != TMBValue::Type::Dictionary) userInfo_ = TMBValue::Dictionary{};
}

std::string TMBError::localizedDescription() const {
    // A description supplied by the creator wins, even for a cancelled operation; the generic
    // sentence is the last resort.
    const TMBValue& text = objectForKey(descriptionKey);
    if (text.isString()) return text.stringValue();
    if (isCancel()) return "The operation was cancelled.";
    return TMBFormat("The operation couldn't be completed. (%@ error %d.)", domain_, code_);
}

std::string TMBError::failureReason() const { return objectForKey(failureReasonKey).stringValue(); }

std::string TMBError::recoverySuggestion() const { return objectForKey(recoverySuggestionKey).stringValue(); }

std::string TMBError::description() const {
    return TMBFormat("Error Domain=%@ Code=%d \"%@\"", domain_, code_, localizedDescription());
}

bool TMBError::isEqual(const TMBObject& other) const {
    const auto* e = dynamic_cast<const TMBError*>(&other);
    return e && e->domain_ == domain_ && e->code_ == code_ && e->userInfo_ == userInfo_;
}

// Leaves out userInfo: equal errors still hash alike, and errors that differ only there share a
// hash.
std::size_t TMBError::hash() const { return std::hash<std::string>()(domain_) ^ std::size_t(code_); }
