#pragma once
// The transaction library's messages, named after what they report; each holds the key
// of its text in TMBTransactionObjectsStrings.
#include "TMBMessageKey.h"

struct TMBTransactionObjectsMessage {
    using Key = TMBMessageKey<TMBTransactionObjectsMessage>;

    // Closing a document while its operations run.
    static constexpr Key keepRunning{"s.00000"};
    static constexpr Key stopOperations{"s.00001"};
    static constexpr Key closeWhileRunning{"s.00002"};
    static constexpr Key closeWhileRunningAdvice{"s.00003"};

    // Reading archives.
    static constexpr Key unreadableDocument{"s.00004"};
    static constexpr Key unreadableVersion{"s.00005"};
};
