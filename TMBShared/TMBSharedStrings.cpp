#include "TMBSharedStrings.h"

const TMBStringTable& TMBSharedStrings::table() {
    static const TMBStringTable table("TMBShared", {
        // Progress operations.
        {"s.00000", "Could not start the operation \"%@\"."},
        {"s.00001", "Waiting to start…"},
        {"s.00002", "Stopping…"},
        // File aliases.
        {"s.00003", "\"%@\" cannot be found: %@"},
        {"s.00004", "\"%@\" can no longer be found."},
    });
    return table;
}
