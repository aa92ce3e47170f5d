#pragma once
// Error record: domain, code and an information dictionary (description, failure reason, recovery
// suggestion, detailed errors and any further entries by key). Fallible operations return a success
// flag and fill an optional TMBErrorRef* out-parameter.
#include <cstdint>
#include <string>

#include "TMBObject.h"
#include "TMBRef.h"
#include "TMBValue.h"

class TMBError : public TMBObject {
public:
    static constexpr const char* applicationDomain = "org.tamber.error";
    // A cancelled operation (on the other platform NSCocoaErrorDomain, NSUserCancelledError 3072).
    static constexpr const char* cancelDomain = "org.tamber.cancel";
    static constexpr int64_t applicationCode = 100;
    static constexpr int64_t userCancelledCode = 1;

    static constexpr const char* descriptionKey = "NSLocalizedDescription";
    static constexpr const char* failureReasonKey = "NSLocalizedFailureReason";
    static constexpr const char* recoverySuggestionKey = "NSLocalizedRecoverySuggestion";
    static constexpr const char* detailedErrorsKey = "NSDetailedErrors";

    TMBError(std::string domain, int64_t code, TMBValue userInfo = TMBValue::Dictionary{});

    const std::string& domain() const { return domain_; }
    int64_t code() const { return code_; }
    const TMBValue& userInfo() const { return userInfo_; }
    const TMBValue& objectForKey(const std::string& key) const { return userInfo_[key]; }

    std::string localizedDescription() const;
    std::string failureReason() const;
    std::string recoverySuggestion() const;
    bool isCancel() const { return domain_ == cancelDomain && code_ == userCancelledCode; }

    std::string className() const override { return "TMBError"; }
    std::string description() const override;
    bool isEqual(const TMBObject& other) const override;
    std::size_t hash() const override;

private:
    std::string domain_;
    int64_t code_;
    TMBValue userInfo_;
};

using TMBErrorRef = TMBRef<TMBError>;
