#include "TMJStrings.h"

const TMBStringTable& TMJStrings::table() {
    static const TMBStringTable table("TMJ", {
        // Disc image extraction.
        {"s.00075", "Extract \"%@\""},
        // Choosing a source.
        {"s.00085", "\"%@\" is not a disc source: name the folder that holds BDMV, the BDMV folder itself or a disc image."},
        // Writing an image.
        {"s.00120", "The volume layout of \"%@\" cannot be created: %@"},
        {"s.00121", "The volume image cannot be prepared."},
        {"s.00122", "Volume data cannot be read: %@"},
        {"s.00123", "Volume data cannot be written to \"%@\": %@"},
        {"s.00125", "\"%@\" is a folder: name the image file to write."},
        {"s.00126", "The image file cannot be created in \"%@\": %@"},
        {"s.00127", "\"%@\" cannot be replaced by the new image: %@"},
        {"s.00128", "Writing volume data…"},
        {"s.00129", "Reading the source…"},
        {"s.00130", "Arranging the volume…"},
    });
    return table;
}
