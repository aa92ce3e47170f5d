#include "TMBTransactionObjectsStrings.h"

const TMBStringTable& TMBTransactionObjectsStrings::table() {
    static const TMBStringTable table("TMBTransactionObjects", {
        // Closing a document while its operations run.
        {"s.00000", "Keep Running"},
        {"s.00001", "Stop Operations"},
        {"s.00002", "The document cannot be closed while operations are running."},
        {"s.00003", "Wait for the operations to finish, or stop them and then close the document."},
        // Reading archives.
        {"s.00004", "The document could not be read: its data is damaged or is not a tamber document."},
        {"s.00005", "The document was saved in a format version that this version of tamber cannot read."},
    });
    return table;
}
