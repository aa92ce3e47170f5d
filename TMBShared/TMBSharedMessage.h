#pragma once
// The shared library's messages, named after what they report; each holds the key
// of its text in TMBSharedStrings.
#include "TMBMessageKey.h"

struct TMBSharedMessage {
    using Key = TMBMessageKey<TMBSharedMessage>;

    // Progress operations.
    static constexpr Key operationNotStarted{"s.00000"};
    static constexpr Key waitingToStart{"s.00001"};
    static constexpr Key stopping{"s.00002"};
    static constexpr Key aliasNotFound{"s.00003"};
    static constexpr Key aliasGone{"s.00004"};
};
