/*
 * Checks how errors are built and told apart. An application error and a cancellation are both
 * handed back through an error slot, a wrapped error takes on a new identity, and a raised failure
 * puts its class, method and line into the text.
 */
#include <gtest/gtest.h>

#include "TMBFailure.h"
#include "TMBShared.h"

TEST(TMBError, ReturnErrorStoresAnApplicationErrorWhenAsked) {
    // A null slot is accepted and the answer is still false, so a caller can return the result
    // directly.
    EXPECT_FALSE(TMBShared::returnError(nullptr, "ignored"));
    TMBErrorRef error;
    EXPECT_FALSE(TMBShared::returnError(&error, "Disk full", "Free some space"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), TMBError::applicationDomain);
    EXPECT_EQ(error->code(), 100);
    EXPECT_EQ(error->localizedDescription(), "Disk full");
    // With no separate reason given, the description serves as the reason too.
    EXPECT_EQ(error->failureReason(), "Disk full");
    EXPECT_EQ(error->recoverySuggestion(), "Free some space");
}

TEST(TMBError, CancelIsRecognisedByDomainAndCode) {
    TMBErrorRef error;
    EXPECT_FALSE(TMBShared::returnCancel(&error));
    EXPECT_TRUE(TMBShared::isCancel(error));
    TMBErrorRef wrapped = TMBShared::errorWithError(error, 3, "extra");
    // The wrapper has the application domain, so wrapping a cancellation hides it from isCancel.
    EXPECT_FALSE(TMBShared::isCancel(wrapped));
    EXPECT_EQ(wrapped->domain(), TMBError::applicationDomain);
    EXPECT_EQ(wrapped->objectForKey("extra").int64Value(), 3);
}

TEST(TMBFailure, RaisesWithTheLoggedLine) {
    try {
        TMBFailure::raise("TMBDataProducer", "init", 12, "Initializer not allowed");
        FAIL();
    } catch (const TMBInternalInconsistency& e) {
        EXPECT_STREQ(e.what(), "Failure in [TMBDataProducer init](12): Initializer not allowed");
    }
}
