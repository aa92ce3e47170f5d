/*
 * Implements a value object made of a change type and an optional object, usually a number.
 * Equality and hash use both parts, so separately created tokens for the same change count as one
 * in a hashed set. The same two parts are archived, shown as text and used for sorting.
 */
#include "TMJChangeToken.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBTransactionValueCoding.h"

namespace {
constexpr const char* changeTypeKey = "changeType";
constexpr const char* changeObjectKey = "changeObject";

// Indexed by the type number, so the order must match the type constants.
constexpr std::array<const char*, TMJChangeToken::typeCount> typeNames{
    "Index Version", "Index Length", "Index File",    "MO Version",    "MO Commands",   "MO Attributes",
    "MO Length",     "MO File",      "PL Length",     "PL File",       "Clip Length",   "Clip File",
    "Stream Length", "Stream File",  "Elementary",    "Button Commands"};

// Archived as {"changeType": type, "changeObject": number} (no object: no entry). A job archive is
// outside input: only known types and numeric objects are read back.
[[maybe_unused]] const bool tokensRegisteredForArchiving = [] {
    // The initialiser runs once at program start, for its side effect of registering the encoder
    // and the decoder.
    TMBTransactionValueCoding::registerObjectCoder(
        "TMJChangeToken",
        [](const TMBObject& object) {
            const auto& token = static_cast<const TMJChangeToken&>(object);
            TMBValue archived = TMBValue::Dictionary{{TMBValue(changeTypeKey), TMBValue(token.changeType())}};
            if (!token.changeObject().isNone()) archived.set(TMBValue(changeObjectKey), token.changeObject());
            return archived;
        },
        [](const TMBValue& archived) -> TMBRef<TMBObject> {
            if (archived.type() != TMBValue::Type::Dictionary) return nullptr;
            const TMBValue& type = archived[TMBValue(changeTypeKey)];
            const TMBValue& object = archived[TMBValue(changeObjectKey)];
            // The sign is tested before the unsigned comparison, so -1 is refused as negative. The
            // upper bound keeps the narrowing to 32 bits below from losing anything.
            if (!type.isNumber() || type.int64Value() < 0 || type.uint64Value() >= TMJChangeToken::typeCount) return nullptr;
            // A missing object is accepted, as the encoder leaves the entry out for a token
            // without one.
            if (!object.isNone() && (!object.isNumber() || object.int64Value() < 0)) return nullptr;
            return TMJChangeToken::changeTokenWithType(static_cast<uint32_t>(type.uint64Value()), object);
        });
    return true;
}();
}  // namespace

TMJChangeTokenRef TMJChangeToken::changeTokenWithType(uint32_t changeType) { return changeTokenWithType(changeType, TMBValue()); }

TMJChangeTokenRef TMJChangeToken::changeTokenWithType(uint32_t changeType, uint64_t number) {
    return changeTokenWithType(changeType, TMBValue(static_cast<unsigned long long>(number)));
}

TMJChangeTokenRef TMJChangeToken::changeTokenWithType(uint32_t changeType, const TMBValue& object) {
    return TMJChangeTokenRef(new TMJChangeToken(changeType, object));
}

uint64_t TMJChangeToken::changeNumber() const {
    // Callers must know that the token carries a number; one without an object fails here rather
    // than answering 0.
    if (!changeObject_.isNumber()) TMB_FAIL("TMJChangeToken", "changeNumber", "Invalid change object class");
    return changeObject_.uint64Value();
}

std::string TMJChangeToken::nameOfType(uint32_t changeType) {
    // Types beyond the table still get a name: 99 gives "Type 99".
    return changeType < typeCount ? std::string(typeNames[changeType]) : TMBFormat("Type %ld", changeType);
}

std::string TMJChangeToken::changeText() const {
    const std::string name = nameOfType(changeType_);
    if (changeObject_.isNone()) return name;
    if (!changeObject_.isNumber()) {
        char address[32];
        // An object that is not a number is shown by its address, which differs between runs.
        std::snprintf(address, sizeof address, "%p", static_cast<const void*>(changeObject_.objectPointer()));
        return name + " " + address;
    }
    const uint64_t number = changeObject_.uint64Value();
    // These two types pack a clip and a PID into one number. 3 * pidsPerClip + 0x11 reads as clip
    // 3, "PID 0x0011", by division and remainder.
    if (changeType_ == elementaryStream || changeType_ == buttonCommands)
        return TMBFormat("%@ %ld PID 0x%.4lx", name, number / pidsPerClip, number % pidsPerClip);
    return TMBFormat("%@ %ld", name, number);
}

std::string TMJChangeToken::description() const { return TMBFormat("%@ %@", TMBObject::description(), changeText()); }

bool TMJChangeToken::isEqual(const TMBObject& other) const {
    const auto* token = dynamic_cast<const TMJChangeToken*>(&other);
    return token && token->changeType_ == changeType_ && token->changeObject_ == changeObject_;
}

std::size_t TMJChangeToken::hash() const {
    const std::size_t objectHash = changeObject_.isNone() ? 0 : TMBValueHash()(changeObject_);
    // The shift leaves the low five bits to the type: object hash 2 with type 3 gives 64 | 3 = 67.
    // Equal tokens get equal hashes, as hashed sets require.
    return (objectHash << 5) | changeType_;
}

std::vector<TMJChangeTokenRef> TMJChangeToken::sortedTokens(std::vector<TMJChangeTokenRef> sorted) {
    // Null entries go first, because the comparison dereferences both sides. The vector is a copy,
    // so the caller's stays as it was.
    std::erase(sorted, nullptr);
    std::sort(sorted.begin(), sorted.end(), [](const TMJChangeTokenRef& a, const TMJChangeTokenRef& b) {
        // A token without a number sorts as 0. It ties with a token of the same type numbered 0,
        // and std::sort leaves the order of such a pair open.
        const uint64_t numberA = a->changeObject().isNumber() ? a->changeObject().uint64Value() : 0;
        const uint64_t numberB = b->changeObject().isNumber() ? b->changeObject().uint64Value() : 0;
        return a->changeType() != b->changeType() ? a->changeType() < b->changeType() : numberA < numberB;
    });
    return sorted;
}
