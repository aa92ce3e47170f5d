#include "TMJStrings.h"

const TMBStringTable<TMJMessage>& TMJStrings::table() {
    static const TMBStringTable<TMJMessage> table("TMJ", {
        // Disc image extraction.
        {TMJMessage::extractImage, "Extract \"%@\""},
        // Choosing a source.
        {TMJMessage::notDiscSource, "\"%@\" is not a disc source: name the folder that holds BDMV, the BDMV folder itself or a disc image."},
        {TMJMessage::sourceNotOpened, "\"%@\" cannot be opened: %@"},
        {TMJMessage::sourceNotRecorded, "\"%@\" cannot be recorded as a job source: %@"},
        // Importing a job.
        {TMJMessage::sourceNotImported, "The source cannot be imported: %@"},
        {TMJMessage::discInDrive, "Jobs are not imported from a disc in a drive."},
        {TMJMessage::importFolderOrImage, "Import the disc's folder or a disc image extracted from it."},
        {TMJMessage::importJob, "Import \"%@\""},
        {TMJMessage::importNotStarted, "The import cannot be started: %@"},
        {TMJMessage::rootJobUnreadable, "The job \"%@\" at the root of the source cannot be read."},
        // Exporting a job's disc image.
        {TMJMessage::exportCancel, "Cancel"},
        {TMJMessage::exportShowErrors, "Show Errors"},
        {TMJMessage::exportRefusedDisasters, "The job has disaster-level problems: its disc image cannot be exported until they are solved."},
        {TMJMessage::exportContinueDespiteErrors, "Export Anyway"},
        {TMJMessage::exportAskErrors, "The job has errors. Export its disc image anyway?"},
        {TMJMessage::exportContinueDespiteWarnings, "Continue"},
        {TMJMessage::exportShowWarnings, "Show Warnings"},
        {TMJMessage::exportAskWarnings, "The job has warnings. Export its disc image anyway?"},
        {TMJMessage::exportImage, "Export \"%@\""},
        {TMJMessage::exportNotStarted, "The export cannot be started: %@"},
        {TMJMessage::writingDiscImage, "Writing disc image “%@”…"},
        {TMJMessage::sourceFileLengthChanged, "The source file \"%@\" has changed since the job was opened (%qu bytes instead of %qu): the disc image is not written."},
        {TMJMessage::exportErrorsNeedConsent, "The job has errors: its disc image is exported only when the errors are accepted."},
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
        // Importing a job and reopening it against its source.
        {TMJMessage::contentNotInitialized, "The BDMV content could not be initialized."},
        {TMJMessage::fileNotFound, "File “%@” could not be found."},
        {TMJMessage::finishingImport, "Finishing import…"},
        {TMJMessage::sourceNotVerified, "The job source cannot be verified.\n\n%@"},
        {TMJMessage::sourceFilesChanged, "Files in the job source have changed since the job was created."},
        // Job documents.
        {TMJMessage::wrongModelClass, "The data model class is incorrect."},
        {TMJMessage::jobSourceGone, "Job source “%@” can no longer be found."},
        {TMJMessage::jobUnreadable, "The job \"%@\" cannot be read: %@"},
        {TMJMessage::jobNotArchived, "The job was not saved because the data model could not be archived."},
        {TMJMessage::documentNotCreated, "A new file cannot be created in \"%@\": %@"},
        {TMJMessage::documentNotWritten, "\"%@\" cannot be written: %@"},
        {TMJMessage::documentNotReplaced, "\"%@\" cannot be replaced by the new file: %@"},
        {TMJMessage::documentIsFolder, "\"%@\" is a folder: name the job file to write."},
        // Editing a job.
        {TMJMessage::repeatNotIncremented, "The play item repeat count could not be incremented."},
        {TMJMessage::repeatNotDecremented, "The play item repeat count could not be decremented."},
        {TMJMessage::menuTypeNotChanged, "The menu type could not be changed."},
        {TMJMessage::movieObjectNotCreated, "The movie object could not be created."},
        {TMJMessage::onlyAddedMovieObjectsRemovable, "Only movie objects that were previously added to the original BDMV content may be removed."},
        // AACS files.
        {TMJMessage::aacsDirectoryMissing, "The AACS directory \"%@\" is missing from the volume."},
        {TMJMessage::aacsGroupMissing, "The AACS placement group \"%@\" is missing from the volume."},
        {TMJMessage::aacsFileNotCreated, "The AACS file \"%@\" cannot be created."},
        {TMJMessage::aacsStreamNotClip, "Stream file \"%@\" is not named after a clip number, so it cannot be listed in the AACS content hash table."},
        {TMJMessage::aacsSegmentWithoutHashUnit, "Segment %u of stream file \"%@\" holds no AACS hash unit of its own (96 sectors)."},
        {TMJMessage::aacsTooManySegments, "Layer %u holds %u stream file segments; an AACS content certificate lists at most 65535."},

        // Authoring information.
        {TMJMessage::authoringInfoNotInitialized, "The authoring information could not be initialized."},
        {TMJMessage::virtualVolumeNotCreated, "The virtual volume could not be created."},
        {TMJMessage::initialArrangementFailed, "The initial volume arrangement cannot be made."},
        {TMJMessage::volumeIdentifierMissing, "A volume identifier must be specified."},
        {TMJMessage::volumeIdentifierCharacters, "The volume identifier must consist of letters, digits, spaces and underscores."},
        {TMJMessage::isanMalformed, "\"%@\" is not an ISAN: it is written as four groups of 4 hexadecimal digits, each followed by \"-\", and a check character, and a version ISAN goes on with \"-\", two more such groups and a second check character."},
        {TMJMessage::isanCheckCharacterWrong, "The ISAN \"%@\" has a wrong check character."},
        {TMJMessage::mediaSizeOnlyForDVD, "The media size can be chosen for DVD media only."},
        {TMJMessage::noOriginalLocations, "The job's files have no original locations on the disc to keep or ignore."},
        // BD volume arrangement.
        {TMJMessage::directoryRequired, "%@ directory is required."},
        {TMJMessage::directoryNotCreated, "%@ directory could not be created."},
        {TMJMessage::directoryNotAllowed, "%@ directory is not allowed."},
        {TMJMessage::indexFileMissing, "BDMV/index.bdmv file is missing."},
        {TMJMessage::movieObjectFileMissing, "BDMV/MovieObject.bdmv file is missing."},
        {TMJMessage::disallowedFiles, "%@ directory contains disallowed files."},
        {TMJMessage::invalidStreamSegmentLength, "Stream file %@ has invalid segment length."},
        {TMJMessage::subdirectoryNotCreated, "%@/%@ directory could not be created."},
        {TMJMessage::mirrorNotCreated, "Cannot create mirror for file %@."},
        {TMJMessage::certificateNotCreated, "File CERTIFICATE/id.bdmv cannot be created."},
        {TMJMessage::aacsDirectoriesNotFound, "Internal error when finding AACS directories."},
        {TMJMessage::aacsFilesNotCreated, "Internal error when creating promise files for AACS."},
        {TMJMessage::volumeNotCopied, "Internal error when copying virtual volume."},
        // Commit checks.
        {TMJMessage::buttonCommandsTooLong, "Button %ld of page %ld in clip %ld has more commands than original command list"},
        {TMJMessage::buttonCommandsTooLongWithoutPage, "Button %ld in clip %ld has more commands than original command list"},
        {TMJMessage::playitemNotRepeatable, "Play item %lu of playlist %lu is not eligible to repeat."},
        {TMJMessage::segmentTooSmallForRepeat, "Segment %lu of clip %lu is too small for repeat count in play item %lu of playlist %lu."},
        {TMJMessage::clipAcrossLayerBreak, "Clip %lu cannot be split across layer break because of repeat count in play item %lu of playlist %lu."},
        {TMJMessage::clipTooLargeForRepeat, "Clip %lu is too large for repeat count in play item %lu of playlist %lu."},
        // Undo names of the authoring settings.
        {TMJMessage::changeMediaFormat, "Change Media Format"},
        {TMJMessage::preserveOriginalLocations, "Preserve Original Locations"},
        {TMJMessage::ignoreOriginalLocations, "Ignore Original Locations"},
        {TMJMessage::changeOutputFormat, "Change Output Format"},
        {TMJMessage::changeVolumeIdentifier, "Change Volume Identifier"},
        {TMJMessage::changeManagedCopyURI, "Change Managed Copy URI"},
        {TMJMessage::changeAuthor, "Change Author"},
        {TMJMessage::changeAuthoringStudio, "Change Authoring Studio"},
        {TMJMessage::changeISAN, "Change ISAN"},
        // Outputs of a job.
        {TMJMessage::streamNotPatched, "The edited menu of clip %lu cannot be written into its stream file: stream files are not patched yet."},
        // Outputs kept apart from what a command reads.
        {TMJMessage::outputIsSource, "\"%@\" is the source \"%@\": choose another output."},
        {TMJMessage::outputInsideSource, "\"%@\" lies inside the source folder \"%@\": choose an output outside it."},
        {TMJMessage::outputLinkDangling, "\"%@\" is a link to \"%@\", which does not exist: tamber does not create files through links it cannot resolve."},
        // Sources.
        {TMJMessage::sourceMissing, "\"%@\" does not exist."},
        {TMJMessage::sourceOfWrongKind, "\"%@\" is a %@, not a disc source: name the folder that holds BDMV, the BDMV folder itself or a disc image."},
        {TMJMessage::sourceLinkLoop, "\"%@\" is a link that leads back to itself (a link loop)."},
        // Problems of a source that an extraction copies anyway.
        {TMJMessage::streamFileNotTransportStream, "%@ is not a BD transport stream (%@): it is copied unchanged."},
    });
    return table;
}
