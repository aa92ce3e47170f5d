#pragma once
// What the completion of a group of progress operations receives: its context, the last error and
// whether that error was a user cancellation.
#include "TMBError.h"
#include "TMBObject.h"
#include "TMBValue.h"

class TMBProgressResult : public TMBObject {
public:
    TMBProgressResult(TMBValue context, TMBErrorRef lastError) : context_(std::move(context)), lastError_(std::move(lastError)) {}

    const TMBValue& context() const { return context_; }
    const TMBErrorRef& lastError() const { return lastError_; }
    bool wasCancelled() const { return lastError_ && lastError_->isCancel(); }

    std::string className() const override { return "TMBProgressResult"; }

private:
    TMBValue context_;
    TMBErrorRef lastError_;
};
