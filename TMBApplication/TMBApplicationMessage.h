#pragma once
// The application frame's messages, named after what they report; each holds the key of its text in
// TMBApplicationStrings.
#include "TMBMessageKey.h"

struct TMBApplicationMessage {
    using Key = TMBMessageKey<TMBApplicationMessage>;

    // A window's change could not begin or end as a transaction of its document.
    static constexpr Key transactionFailed{"s.00000"};
    // The alert of a document asked to close while its operations run.
    static constexpr Key continueButton{"s.00001"};
    static constexpr Key stopOperationsButton{"s.00002"};
    static constexpr Key closeWhileRunning{"s.00003"};
    static constexpr Key closeWhileRunningInformation{"s.00004"};
};
