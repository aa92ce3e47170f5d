/*
 * Gives the code compile-time names for the texts it shows. A caller passes a constant to
 * TMJStrings::table(), with text() for a fixed sentence or format() for one that takes values, and
 * gets back the wording for an error, an operation's name or a progress line. Nothing here records
 * how many values a text takes or in which order, so a text and its call sites have to be changed
 * together.
 */
#pragma once
// The application's messages, named after what they report; each holds the key
// of its text in TMJStrings.
#include "TMBMessageKey.h"

// Used as a scope for constants, without instances. The key type takes this struct as its template
// argument, which sets these keys apart from those of another message struct. TMJMessage is still
// incomplete while the constants are defined, so TMBMessageKey must not need its size or members
// at that point.
struct TMJMessage {
    using Key = TMBMessageKey<TMJMessage>;

    // Exporting a job's disc image: the error gate, the operation, the writing.
    static constexpr Key exportCancel{"s.00002"};
    static constexpr Key exportShowErrors{"s.00003"};
    static constexpr Key exportRefusedDisasters{"s.00004"};
    static constexpr Key exportContinueDespiteErrors{"s.00005"};
    static constexpr Key exportAskErrors{"s.00006"};
    static constexpr Key exportContinueDespiteWarnings{"s.00007"};
    static constexpr Key exportShowWarnings{"s.00008"};
    static constexpr Key exportAskWarnings{"s.00009"};
    // The numbers jump from 9 to 26 here. A key's number does not follow from its place in the
    // list, so moving a line is harmless while renumbering one changes the text it finds.
    static constexpr Key exportImage{"s.00026"};
    static constexpr Key exportNotStarted{"s.00027"};
    static constexpr Key writingDiscImage{"s.00155"};
    static constexpr Key sourceFileLengthChanged{"s.00156"};
    static constexpr Key exportErrorsNeedConsent{"s.00157"};

    // Disc image extraction.
    static constexpr Key extractImage{"s.00075"};

    // Choosing a source.
    static constexpr Key notDiscSource{"s.00085"};

    // Writing an image.
    static constexpr Key layoutNotCreated{"s.00120"};
    static constexpr Key imageNotPrepared{"s.00121"};
    static constexpr Key volumeDataUnreadable{"s.00122"};
    static constexpr Key volumeDataNotWritten{"s.00123"};
    static constexpr Key imageIsFolder{"s.00125"};
    static constexpr Key imageNotCreated{"s.00126"};
    static constexpr Key imageNotReplaced{"s.00127"};
    static constexpr Key writingVolumeData{"s.00128"};
    // Fixed text, set as the action name while modelWithVolume opens the source and its length is
    // still unknown.
    static constexpr Key readingSource{"s.00129"};
    static constexpr Key arrangingVolume{"s.00130"};
    // Takes the source's path, then the reason. The reason may be a system error text, a driver's
    // problem or the text of an error that did not name the source itself. A missing driver
    // problem gives an empty reason.
    static constexpr Key sourceNotOpened{"s.00086"};
    // Takes the path, then the reason. Reported when the source could be opened but no alias could
    // be made for it.
    static constexpr Key sourceNotRecorded{"s.00087"};
    // Takes one value, the text of the underlying problem. The path is not passed separately, so
    // it appears only if that text has it.
    static constexpr Key sourceNotImported{"s.00090"};
    // Takes no values. It is the main text of the refusal, with importFolderOrImage passed beside
    // it as the second text of the same error.
    static constexpr Key discInDrive{"s.00091"};
    static constexpr Key importFolderOrImage{"s.00092"};
    // Takes the alias's target and becomes the name of the background operation.
    static constexpr Key importJob{"s.00093"};
    // Takes the reason, which is empty when the progress controller reports none. It concerns the
    // start of the operation; a failure while it runs uses sourceNotImported.
    static constexpr Key importNotStarted{"s.00094"};
    // Takes the job file's name within the source, not a full path. A file over the length limit
    // and one that cannot be read both end here.
    static constexpr Key rootJobUnreadable{"s.00124"};
    // Takes no values. openBdmvAuthoringInfo stores it before its first step as the fallback for
    // steps that fail without an error of their own; it also reports a hash context that could not
    // be set up.
    static constexpr Key contentNotInitialized{"s.00131"};
    // Takes the display path built from the directory and the file name, as used for a menu stream
    // that the clip information lists but the source lacks.
    static constexpr Key fileNotFound{"s.00132"};
    // Action name for the last stage of an import, after the menu streams are read, when progress
    // turns indeterminate again.
    static constexpr Key finishingImport{"s.00133"};
    // Takes the reason, possibly empty. It means that the digest could not be computed, so nothing
    // is known about whether the source changed.
    static constexpr Key sourceNotVerified{"s.00134"};
    // Takes no values. Unlike sourceNotVerified, the digest was computed here and differs from the
    // one kept in the job.
    static constexpr Key sourceFilesChanged{"s.00135"};
    static constexpr Key wrongModelClass{"s.00136"};
    static constexpr Key jobSourceGone{"s.00137"};
    static constexpr Key jobUnreadable{"s.00138"};
    static constexpr Key jobNotArchived{"s.00139"};
    static constexpr Key documentNotCreated{"s.00140"};
    static constexpr Key documentNotWritten{"s.00141"};
    static constexpr Key documentNotReplaced{"s.00142"};
    static constexpr Key documentIsFolder{"s.00143"};
    static constexpr Key repeatNotIncremented{"s.00144"};
    static constexpr Key repeatNotDecremented{"s.00145"};
    static constexpr Key menuTypeNotChanged{"s.00146"};
    static constexpr Key movieObjectNotCreated{"s.00147"};
    static constexpr Key onlyAddedMovieObjectsRemovable{"s.00148"};

    // AACS files.
    static constexpr Key aacsDirectoryMissing{"s.00149"};
    static constexpr Key aacsGroupMissing{"s.00150"};
    static constexpr Key aacsFileNotCreated{"s.00151"};
    static constexpr Key aacsStreamNotClip{"s.00152"};
    static constexpr Key aacsSegmentWithoutHashUnit{"s.00153"};
    static constexpr Key aacsTooManySegments{"s.00154"};

    // Authoring information.
    static constexpr Key authoringInfoNotInitialized{"s.00158"};
    static constexpr Key virtualVolumeNotCreated{"s.00159"};
    static constexpr Key initialArrangementFailed{"s.00160"};
    static constexpr Key volumeIdentifierMissing{"s.00161"};
    static constexpr Key volumeIdentifierCharacters{"s.00162"};
    static constexpr Key isanMalformed{"s.00163"};
    static constexpr Key isanCheckCharacterWrong{"s.00164"};
    static constexpr Key mediaSizeOnlyForDVD{"s.00165"};
    static constexpr Key noOriginalLocations{"s.00166"};

    // BD volume arrangement.
    static constexpr Key directoryRequired{"s.00167"};
    static constexpr Key directoryNotCreated{"s.00168"};
    static constexpr Key directoryNotAllowed{"s.00169"};
    static constexpr Key indexFileMissing{"s.00170"};
    static constexpr Key movieObjectFileMissing{"s.00171"};
    static constexpr Key disallowedFiles{"s.00172"};
    static constexpr Key invalidStreamSegmentLength{"s.00173"};
    static constexpr Key subdirectoryNotCreated{"s.00174"};
    static constexpr Key mirrorNotCreated{"s.00175"};
    static constexpr Key certificateNotCreated{"s.00176"};
    static constexpr Key aacsDirectoriesNotFound{"s.00177"};
    static constexpr Key aacsFilesNotCreated{"s.00178"};
    static constexpr Key volumeNotCopied{"s.00179"};

    // Commit checks.
    static constexpr Key buttonCommandsTooLong{"s.00180"};
    static constexpr Key buttonCommandsTooLongWithoutPage{"s.00181"};
    static constexpr Key playitemNotRepeatable{"s.00182"};
    static constexpr Key segmentTooSmallForRepeat{"s.00183"};
    static constexpr Key clipAcrossLayerBreak{"s.00184"};
    static constexpr Key clipTooLargeForRepeat{"s.00185"};

    // Undo names of the authoring settings.
    static constexpr Key changeMediaFormat{"s.00186"};
    static constexpr Key preserveOriginalLocations{"s.00187"};
    static constexpr Key ignoreOriginalLocations{"s.00188"};
    static constexpr Key changeOutputFormat{"s.00189"};
    static constexpr Key changeVolumeIdentifier{"s.00190"};
    static constexpr Key changeManagedCopyURI{"s.00191"};
    static constexpr Key changeAuthor{"s.00192"};
    static constexpr Key changeAuthoringStudio{"s.00193"};
    static constexpr Key changeISAN{"s.00194"};
    static constexpr Key menuBytesChanged{"s.00195"};
    // Outputs kept apart from what a command reads.
    static constexpr Key outputIsSource{"s.00196"};
    static constexpr Key outputInsideSource{"s.00197"};
    static constexpr Key outputLinkDangling{"s.00198"};
    // Sources that are not there or are no file, folder or block device.
    static constexpr Key sourceMissing{"s.00199"};
    // Takes the path, then the kind as one of the fixed words "FIFO", "socket" or "character
    // device". Those words come from the code and not from the text table.
    static constexpr Key sourceOfWrongKind{"s.00200"};
    // Takes the path. Used for ELOOP alone; a link whose target does not exist is reported by
    // sourceMissing.
    static constexpr Key sourceLinkLoop{"s.00201"};
    // Problems of a source that an extraction copies anyway.
    static constexpr Key streamFileNotTransportStream{"s.00202"};
    static constexpr Key tracerOperand1Invalid{"s.00203"};
    static constexpr Key tracerOperand2Invalid{"s.00204"};
    static constexpr Key tracerSetOperand1Invalid{"s.00205"};
    static constexpr Key tracerSetOperand2Invalid{"s.00206"};
    static constexpr Key tracerSetOperationInvalid{"s.00207"};
    static constexpr Key tracerSetOperand2Zero{"s.00208"};
    static constexpr Key tracerCompareWithoutFollowingCommand{"s.00209"};
    static constexpr Key tracerCompareOperationInvalid{"s.00210"};
    static constexpr Key tracerCommandInvalid{"s.00211"};
    static constexpr Key tracerLineNumberInvalid{"s.00212"};
    static constexpr Key tracerCommandNotForButton{"s.00213"};
    static constexpr Key tracerCommandNotForMovieObject{"s.00214"};
    static constexpr Key tracerTitleIsBdj{"s.00215"};
    static constexpr Key tracerBreakExecuted{"s.00216"};
    // Takes no values. openBdmvTracer reports it when the model has no disc content for a tracer
    // to read.
    static constexpr Key tracerNotCreated{"s.00217"};
    // Summary images of a job.
    static constexpr Key extractSummaryImage{"s.00218"};
    static constexpr Key summaryNotStarted{"s.00219"};
    static constexpr Key summaryImageNotCreated{"s.00220"};
    static constexpr Key summaryModelNotArchived{"s.00221"};
    static constexpr Key summaryUnnamedVolume{"s.00222"};
    static constexpr Key menuPlaceInvalid{"s.00223"};
    static constexpr Key menuBytesUnreadable{"s.00224"};
    // Burning and erasing discs with libburn.
    static constexpr Key burnLibraryNotStarted{"s.00225"};
    static constexpr Key burnDriveNotFound{"s.00226"};
    static constexpr Key burnDriveNotReadable{"s.00227"};
    static constexpr Key burnNoMedium{"s.00228"};
    static constexpr Key burnMediumNotWritable{"s.00229"};
    static constexpr Key burnMediumNotBlank{"s.00230"};
    static constexpr Key burnVolumeTooLarge{"s.00231"};
    static constexpr Key burnLayerBreakBeyondLayer0{"s.00232"};
    static constexpr Key burnLayerBreakNotSettable{"s.00233"};
    static constexpr Key burnMediaDiffer{"s.00234"};
    static constexpr Key burnPlan{"s.00235"};
    static constexpr Key burnPlanVerify{"s.00236"};
    static constexpr Key burnOperation{"s.00237"};
    static constexpr Key burnNotStarted{"s.00238"};
    static constexpr Key burnWriting{"s.00239"};
    static constexpr Key burnVerifying{"s.00240"};
    static constexpr Key burnFailed{"s.00241"};
    static constexpr Key burnFailedNoReason{"s.00242"};
    static constexpr Key burnVolumeNotRead{"s.00243"};
    static constexpr Key burnCancelledLeft{"s.00244"};
    static constexpr Key burnLeftWriteOnce{"s.00245"};
    static constexpr Key burnLeftRewritable{"s.00246"};
    static constexpr Key burnLeftPseudo{"s.00247"};
    static constexpr Key burnReadBackFailed{"s.00248"};
    static constexpr Key burnVerifyMismatch{"s.00249"};
    static constexpr Key eraseNotErasable{"s.00250"};
    static constexpr Key eraseBlankAlready{"s.00251"};
    static constexpr Key erasePlan{"s.00252"};
    static constexpr Key eraseOperation{"s.00253"};
    static constexpr Key eraseErasing{"s.00254"};
    static constexpr Key eraseFailed{"s.00255"};
    static constexpr Key burnRefusedDisasters{"s.00256"};
    static constexpr Key burnCancelling{"s.00257"};
    // The desktop program: undo names of the job window and its file layout list.
    static constexpr Key changeRegions{"s.00258"};
    static constexpr Key changeBdcmfVersion{"s.00259"};
    static constexpr Key moveLayerBreak{"s.00260"};
    static constexpr Key rearrangeFiles{"s.00261"};
    // The desktop program: opening, reverting and closing job documents.
    static constexpr Key findSource{"s.00262"};
    static constexpr Key cancelButton{"s.00263"};
    static constexpr Key jobNotOpened{"s.00264"};
    static constexpr Key jobNotOpenedWithReason{"s.00265"};
    static constexpr Key jobNotReverted{"s.00266"};
    static constexpr Key jobNotRevertedWithReason{"s.00267"};
    static constexpr Key jobNotRevertedNotCommitted{"s.00268"};
    static constexpr Key untitledJob{"s.00269"};
    // The desktop program: menus, windows and preferences.
    static constexpr Key documentationTitle{"s.00270"};
    static constexpr Key releaseNotesTitle{"s.00271"};
    static constexpr Key authoringStudioRequired{"s.00272"};
    static constexpr Key authoringStudioTooLong{"s.00273"};
    // The desktop program: burning, erasing and the summary image.
    static constexpr Key burnDriveNotVerifiable{"s.00274"};
    // The highest number in use. A new message needs a number that no other key here has, since
    // two keys with one number would show the same text. A gap in this list does not tell whether
    // TMJStrings has a text under that number.
    static constexpr Key chooseDriveLabel{"s.00275"};
};
