/*
 * Keeps the library's user-visible texts in one table, built on the first call and shared by later
 * ones; the %@ places in a text must match the arguments its callers pass.
 */
#include "TMBSharedStrings.h"

const TMBStringTable<TMBSharedMessage>& TMBSharedStrings::table() {
    static const TMBStringTable<TMBSharedMessage> table("TMBShared", {
        // Progress operations.
        {TMBSharedMessage::operationNotStarted, "Could not start the operation \"%@\"."},
        {TMBSharedMessage::waitingToStart, "Waiting to start…"},
        {TMBSharedMessage::stopping, "Stopping…"},
        // File aliases.
        {TMBSharedMessage::aliasNotFound, "\"%@\" cannot be found: %@"},
        {TMBSharedMessage::aliasGone, "\"%@\" can no longer be found."},
    });
    return table;
}
