/*
 * Maps message keys to their English texts in one table that is shared by all callers.
 */
#include "TMBTransactionObjectsStrings.h"

const TMBStringTable<TMBTransactionObjectsMessage>& TMBTransactionObjectsStrings::table() {
    // A function-local static is constructed on the first call, with concurrent first callers
    // waiting for it to finish; later calls skip the list and return a reference to the same
    // table.
    static const TMBStringTable<TMBTransactionObjectsMessage> table("TMBTransactionObjects", {
        // Closing a document while its operations run.
        {TMBTransactionObjectsMessage::keepRunning, "Keep Running"},
        {TMBTransactionObjectsMessage::stopOperations, "Stop Operations"},
        {TMBTransactionObjectsMessage::closeWhileRunning, "The document cannot be closed while operations are running."},
        {TMBTransactionObjectsMessage::closeWhileRunningAdvice, "Wait for the operations to finish, or stop them and then close the document."},
        // Reading archives.
        {TMBTransactionObjectsMessage::unreadableDocument, "The document could not be read: its data is damaged or is not a tamber document."},
        {TMBTransactionObjectsMessage::unreadableVersion, "The document was saved in a format version that this version of tamber cannot read."},
    });
    return table;
}
