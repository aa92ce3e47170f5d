/*
 * Holds the English wording of the job model's messages in one table keyed by TMJMessage. Code
 * elsewhere asks the table either for a finished text, with the arguments filled in, or for the
 * bare text, which it may pass on to TMBFormat as a format string. The wording and the callers'
 * argument lists therefore depend on each other: the number, order and kind of placeholders in an
 * entry must agree with what its callers pass.
 */
#include "TMJStrings.h"

// The table is a function-local static: it is built on the first call, the language makes that
// first call safe between threads, and later calls get the same object. Callers may use the
// returned reference without copying, as the table lasts until the program's static objects are
// destroyed.
const TMBStringTable<TMJMessage>& TMJStrings::table() {
    // Placeholders are filled from left to right, by convention the path first and the reason
    // second: documentNotCreated with "/jobs" and "No such file or directory" reads: A new file
    // cannot be created in "/jobs": No such file or directory. TMJTemporaryFile picks between an
    // image entry and its document counterpart and fills both with the same arguments, so the
    // placeholders of such a pair have to change together. Some texts contain typographic quotes
    // and ellipses, so the source has to stay in an encoding the compiler reads correctly, such as
    // UTF-8.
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
        // Execution errors of the traced program.
        {TMJMessage::tracerOperand1Invalid, "Operand 1 is invalid."},
        {TMJMessage::tracerOperand2Invalid, "Operand 2 is invalid."},
        {TMJMessage::tracerSetOperand1Invalid, "The set operation operand1 is invalid."},
        {TMJMessage::tracerSetOperand2Invalid, "The set operation operand2 is invalid."},
        {TMJMessage::tracerSetOperationInvalid, "The set operation is invalid."},
        {TMJMessage::tracerSetOperand2Zero, "The set operation operand2 is zero."},
        {TMJMessage::tracerCompareWithoutFollowingCommand, "The compare operation has no following command."},
        {TMJMessage::tracerCompareOperationInvalid, "The compare operation is invalid."},
        {TMJMessage::tracerCommandInvalid, "The current command is invalid."},
        {TMJMessage::tracerLineNumberInvalid, "The line number is invalid."},
        {TMJMessage::tracerCommandNotForButton, "The command is not valid for a button."},
        {TMJMessage::tracerCommandNotForMovieObject, "The command is not valid for a movie object."},
        {TMJMessage::tracerTitleIsBdj, "Title number %lu is BDJ interactive."},
        {TMJMessage::tracerBreakExecuted, "A “break” command was executed."},
    });
    // Returned by reference, so no call copies the entries.
    return table;
}
