#pragma once
// The text of the programming-error failure a call raises, for tests of misuse.
#include <gmock/gmock.h>

#include <string>

#include "TMBFailure.h"

// Runs `call` and answers the whole text of the internal-inconsistency failure it raised ("" if none).
template <class F>
std::string failureOf(F&& call) {
    try {
        call();
    } catch (const TMBInternalInconsistency& failure) {
        return failure.what();
    }
    return {};
}

// The same without the "Failure in [...](line): " prefix.
template <class F>
std::string failureMessage(F&& body) {
    const std::string text = failureOf(body);
    return text.empty() ? text : text.substr(text.find("): ") + 3);
}

// Expects the statement to raise a failure whose text contains `message`.
#define EXPECT_FAILURE(statement, message) EXPECT_THAT(failureOf([&] { statement; }), ::testing::HasSubstr(message))
