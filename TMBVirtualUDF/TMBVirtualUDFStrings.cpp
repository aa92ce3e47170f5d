/*
 * Holds the English texts behind the message keys of TMBVirtualUDFMessage in one table, which is
 * built on first use and then shared. Texts are found by key, so the order of the entries has no
 * meaning and they are simply grouped by topic like the constants.
 */
#include "TMBVirtualUDFStrings.h"

const TMBStringTable& TMBVirtualUDFStrings::table() {
    // A function-local static is constructed once, even when several threads make the first call,
    // and lives until the program ends, so the returned reference stays valid. The placeholders
    // %@, %lu and %ld are part of the contract with the reporting code: a reworded text has to
    // keep their number, order and types, or the arguments will no longer fit.
    static const TMBStringTable strings("TMBVirtualUDF", {
        // Virtual volume: node kinds.
        {"s.00018", "Directory"},
        {"s.00019", "Group"},
        {"s.00020", "Link"},
        {"s.00021", "Stream File"},
        {"s.00022", "File"},
        {"s.00023", "File Segment"},
        {"s.00024", "Layer Break"},
        {"s.00025", "Mirror File"},
        {"s.00026", "Volume End"},
        {"s.00027", "Postamble"},
        {"s.00028", "Preamble"},
        // Virtual volume: arrangement errors.
        {"s.00029", "The group holds no placed file data."},
        {"s.00030", "\"%@\" overlaps \"%@\" placed at its fixed sector %lu."},
        {"s.00031", "The stream file \"%@\" has a fixed sector %lu that is not aligned."},
        {"s.00032", "The nodes to be placed first could not be arranged."},
        {"s.00033", "The nodes of layer 0 could not be arranged."},
        {"s.00034", "The nodes to be placed behind the layer break could not be arranged."},
        {"s.00035", "The nodes of layer 1 could not be arranged."},
        {"s.00036", "The nodes to be placed last could not be arranged."},
        {"s.00037", "The file is in no layout group and was not placed on the volume."},
        {"s.00038", "Layer 1 is larger than layer 0: the layer break was moved behind more data."},
        {"s.00039", "Layer 0 is larger than the medium allows."},
        {"s.00040", "Layer 1 is larger than the medium allows."},
        {"s.00041", "The volume is larger than the medium allows."},
        {"s.00069", "Segment %ld of the stream file \"%@\" lies before an earlier segment of the file."},
        {"s.00070", "Segment %ld of the stream file \"%@\" is not a multiple of the stream granularity."},
        {"s.00100", "The file \"%@\" needs %lu extents; a file entry holds at most %lu."},
        {"s.00101", "Only UDF 2.50 volumes can be written."},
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
