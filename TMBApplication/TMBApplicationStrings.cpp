/*
 * Builds the English text table for the application frame's messages and hands out one shared
 * instance.
 */
#include "TMBApplicationStrings.h"

const TMBStringTable<TMBApplicationMessage>& TMBApplicationStrings::table() {
    // Constructed on the first call and kept until the program ends, so callers may hold the
    // reference. The %@ in the closing alert's text is a placeholder to be filled in.
    static const TMBStringTable<TMBApplicationMessage> table("TMBApplication", {
        {TMBApplicationMessage::transactionFailed, "The change could not be made because the document is busy with another change."},
        {TMBApplicationMessage::continueButton, "Continue"},
        {TMBApplicationMessage::stopOperationsButton, "Stop Operations"},
        {TMBApplicationMessage::closeWhileRunning, "“%@” cannot be closed while work on it is running."},
        {TMBApplicationMessage::closeWhileRunningInformation, "Let the work finish, or stop it and close the document afterwards. A stopped export leaves the previous image as it was."},
    });
    return table;
}
