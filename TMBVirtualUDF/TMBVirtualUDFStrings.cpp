#include "TMBVirtualUDFStrings.h"

const TMBStringTable& TMBVirtualUDFStrings::table() {
    static const TMBStringTable strings("TMBVirtualUDF", {
        // Source volumes.
        {"s.00000", "The folder \"%@\" could not be read as part of the source."},
        {"s.00001", "The source folder could not be read."},
        {"s.00017", "The source volume could not be opened."},
        // Source folders: symbolic links.
        {"s.00071", "The link \"%@\" could not be followed: its target is missing."},
        {"s.00072", "The link \"%@\" leads outside the source folder and is not followed."},
        {"s.00073", "The folder \"%@\" leads back into a folder that contains it (a link loop)."},
    });
    return strings;
}
