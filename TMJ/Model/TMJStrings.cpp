#include "TMJStrings.h"

const TMBStringTable<TMJMessage>& TMJStrings::table() {
    static const TMBStringTable<TMJMessage> table("TMJ", {
        // Disc image extraction.
        {TMJMessage::extractImage, "Extract \"%@\""},
        // Choosing a source.
        {TMJMessage::notDiscSource, "\"%@\" is not a disc source: name the folder that holds BDMV, the BDMV folder itself or a disc image."},
        // Writing an image.
        {TMJMessage::layoutNotCreated, "The volume layout of \"%@\" cannot be created: %@"},
        {TMJMessage::imageNotPrepared, "The volume image cannot be prepared."},
        {TMJMessage::volumeDataUnreadable, "Volume data cannot be read: %@"},
        {TMJMessage::volumeDataNotWritten, "Volume data cannot be written to \"%@\": %@"},
        {TMJMessage::imageIsFolder, "\"%@\" is a folder: name the image file to write."},
        {TMJMessage::imageNotCreated, "The image file cannot be created in \"%@\": %@"},
        {TMJMessage::imageNotReplaced, "\"%@\" cannot be replaced by the new image: %@"},
        {TMJMessage::writingVolumeData, "Writing volume data…"},
        {TMJMessage::readingSource, "Reading the source…"},
        {TMJMessage::arrangingVolume, "Arranging the volume…"},
    });
    return table;
}
