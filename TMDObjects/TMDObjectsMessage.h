/*
 * Gives every message of the disc object library a compile-time name, so code refers to a problem
 * by constant while the wording lives in a separate string table. The groups run from navigation
 * commands through file loading and playlist reading to graphics decoding. Ids are grouped by
 * subject but are neither contiguous nor in order of declaration. An id ties a constant to its
 * text, so renaming a constant is harmless, while changing its id also means changing the table.
 */
#pragma once
// The disc object library's messages, named after what they report; each holds the key
// of its text in TMDObjectsStrings.
#include "TMBMessageKey.h"

// The struct is its own tag for the key type, which makes these keys a distinct type from those of
// a library with another tag.
struct TMDObjectsMessage {
    using Key = TMBMessageKey<TMDObjectsMessage>;

    // Navigation command warnings.
    static constexpr Key invalidCommand{"s.00000"};
    // The Gpr keys are kept apart from the plain ones further down, so an operand given through a
    // register gets its own wording.
    static constexpr Key movieObjectGprOutOfRange{"s.00001"};
    static constexpr Key titleGprOutOfRange{"s.00002"};
    static constexpr Key playlistGprOutOfRange{"s.00003"};
    static constexpr Key playItemGprOutOfRange{"s.00004"};
    static constexpr Key markGprOutOfRange{"s.00005"};
    static constexpr Key firstOperandGprOutOfRange{"s.00006"};
    // A swap writes to both operands, so neither can be a constant.
    static constexpr Key swapNeedsTwoGprs{"s.00007"};
    // A limit of zero leaves no range to draw a random number from.
    static constexpr Key randomLimitZero{"s.00008"};
    static constexpr Key secondOperandPsrOutOfRange{"s.00009"};
    static constexpr Key secondOperandGprOutOfRange{"s.00010"};
    static constexpr Key secondaryVideoStreamOutOfRange{"s.00011"};
    static constexpr Key pipSizeOutOfRange{"s.00012"};
    static constexpr Key secondaryVideoStreamGprOutOfRange{"s.00013"};
    static constexpr Key pipSizeGprOutOfRange{"s.00014"};
    static constexpr Key audioStreamOutOfRange{"s.00015"};
    static constexpr Key subtitleStreamOutOfRange{"s.00016"};
    static constexpr Key audioStreamGprOutOfRange{"s.00017"};
    static constexpr Key subtitleStreamGprOutOfRange{"s.00018"};
    static constexpr Key movieObjectOutOfRange{"s.00019"};
    static constexpr Key timeoutMovieObjectGprOutOfRange{"s.00020"};
    static constexpr Key timeoutDurationOutOfRange{"s.00021"};
    static constexpr Key timeoutDurationGprOutOfRange{"s.00022"};
    static constexpr Key buttonOutOfRange{"s.00023"};
    static constexpr Key buttonGprOutOfRange{"s.00024"};
    static constexpr Key pageOutOfRange{"s.00025"};
    static constexpr Key pageGprOutOfRange{"s.00026"};
    static constexpr Key firstOperandPsrOutOfRange{"s.00027"};

    // Content loading.
    static constexpr Key igStreamUnreadable{"s.00028"};
    static constexpr Key readingFile{"s.00029"};
    static constexpr Key fileUnreadable{"s.00030"};
    static constexpr Key fileHasNoData{"s.00031"};
    static constexpr Key fileMissing{"s.00032"};
    static constexpr Key contentUnreadable{"s.00033"};
    static constexpr Key contentDigestFailed{"s.00034"};

    // Content loading: directory rules and file problems.
    static constexpr Key folderMissing{"s.00080"};
    static constexpr Key misnamedFile{"s.00081"};
    // Id 82 is not used, so the numbering jumps here.
    static constexpr Key invalidFile{"s.00083"};
    static constexpr Key indexNamesMissingMovieObject{"s.00084"};
    static constexpr Key duplicateFileNumber{"s.00085"};
    static constexpr Key navigationFileTooLong{"s.00086"};

    // Navigation command warnings, continued.
    static constexpr Key igStreamOutOfRange{"s.00035"};
    // This group resumes at 35, after the loading keys that end at 34; the directory rules in
    // between were given ids in the eighties.
    static constexpr Key igStreamGprOutOfRange{"s.00036"};
    static constexpr Key angleGprOutOfRange{"s.00037"};
    static constexpr Key lineOutOfRange{"s.00038"};
    static constexpr Key titleOutOfRange{"s.00039"};
    static constexpr Key playlistOutOfRange{"s.00040"};
    static constexpr Key playItemOutOfRange{"s.00041"};
    static constexpr Key markOutOfRange{"s.00042"};
    static constexpr Key angleOutOfRange{"s.00043"};
    static constexpr Key lineGprOutOfRange{"s.00044"};

    // Playlist and clip information readers.
    static constexpr Key invalidPlaylistFile{"s.00060"};
    static constexpr Key invalidClipInfoFile{"s.00061"};
    static constexpr Key damagedHeader{"s.00062"};
    static constexpr Key damagedPlayItem{"s.00063"};
    static constexpr Key damagedSubPath{"s.00064"};
    static constexpr Key damagedMarkList{"s.00065"};
    static constexpr Key damagedExtensionData{"s.00066"};
    static constexpr Key damagedPlayItemList{"s.00067"};
    static constexpr Key damagedSequenceInfo{"s.00068"};
    static constexpr Key damagedProgramInfo{"s.00069"};
    static constexpr Key unknownStreamCodingType{"s.00070"};
    static constexpr Key duplicateProgramPid{"s.00071"};
    static constexpr Key damagedEntryPointMap{"s.00072"};
    static constexpr Key damagedAtcDeltasOrFonts{"s.00073"};

    // Graphics segments and interactive graphics streams.
    static constexpr Key invalidGraphicsSegment{"s.00090"};
    // A length can disagree in two places: here against the packet, and in
    // reassembledLengthDisagrees once the fragments are joined.
    static constexpr Key segmentLengthDisagreesWithPacket{"s.00091"};
    static constexpr Key unknownSegmentCode{"s.00092"};
    static constexpr Key segmentTooShort{"s.00093"};
    static constexpr Key fragmentDoesNotContinue{"s.00094"};
    static constexpr Key segmentPacketWithoutTimeStamp{"s.00095"};
    static constexpr Key reassembledLengthDisagrees{"s.00096"};
    static constexpr Key buttonPictureUndecodable{"s.00097"};

    // Presentation graphics streams.
    static constexpr Key invalidPGDisplaySet{"s.00100"};
    // A failed display set stops the stream's decoding, a condition separate from the set itself
    // being invalid.
    static constexpr Key pgDecodingStopped{"s.00101"};
    // A display set is decoded into a structure with room for a single composition, so none is as
    // wrong as two.
    static constexpr Key compositionCountNotOne{"s.00102"};
    static constexpr Key segmentKindNotInPG{"s.00103"};
    static constexpr Key undecodableSegment{"s.00104"};
    // From here to the undefined window key, the order matches the steps TMDPGStream declares:
    // composition sequence, windows, objects, palettes, then what is shown.
    static constexpr Key compositionNumberOutOfSequence{"s.00105"};
    static constexpr Key compositionTimeGoesBack{"s.00106"};
    static constexpr Key tooManyWindows{"s.00107"};
    // Windows are kept in a map by id, which has room for one scene per id.
    static constexpr Key windowDefinedTwice{"s.00108"};
    static constexpr Key windowOutsideVideo{"s.00109"};
    static constexpr Key objectVersionOutOfSequence{"s.00110"};
    // Versions of an object id gather in one frame roll, so a new version is expected to keep the
    // size.
    static constexpr Key objectSizeChanged{"s.00111"};
    static constexpr Key objectPixelsDoNotFit{"s.00112"};
    static constexpr Key tooManyObjects{"s.00113"};
    static constexpr Key paletteVersionOutOfSequence{"s.00114"};
    static constexpr Key paletteEntryOutOfRange{"s.00115"};
    static constexpr Key tooManyPalettes{"s.00116"};
    static constexpr Key tooManyObjectsShown{"s.00117"};
    // This key and the next two concern ids that a composition refers to but that nothing has
    // defined.
    static constexpr Key undefinedObjectShown{"s.00118"};
    static constexpr Key undefinedPalette{"s.00119"};
    static constexpr Key undefinedWindow{"s.00120"};
    static constexpr Key cropOutsideObject{"s.00121"};
    // A palette update recolours what is already shown, so object definitions in the same set
    // contradict it.
    static constexpr Key paletteUpdateDefinesObjects{"s.00122"};
    // The windows of an epoch become its scenes, so a window id that turns up later has no scene
    // to go to.
    static constexpr Key windowNotDefinedAtEpochStart{"s.00123"};
    static constexpr Key firstDisplaySetUndecodable{"s.00124"};
    // From here on the keys are no longer only about presentation graphics; they also cover
    // playlists, clip information, stream lists and segments. The AtByte forms exist beside the
    // plain invalid-file keys for reports that can give a position.
    static constexpr Key invalidPlaylistFileAtByte{"s.00125"};
    static constexpr Key invalidClipInfoFileAtByte{"s.00126"};
    static constexpr Key playItemListsStream{"s.00127"};
    static constexpr Key notBdRomCodingType{"s.00128"};
    static constexpr Key codingTypeNotInList{"s.00129"};
    // This key and the six after it name a kind of stream list rather than a problem.
    static constexpr Key primaryVideoList{"s.00130"};
    static constexpr Key primaryAudioList{"s.00131"};
    static constexpr Key presentationGraphicsList{"s.00132"};
    static constexpr Key interactiveGraphicsList{"s.00133"};
    static constexpr Key secondaryAudioList{"s.00134"};
    static constexpr Key secondaryVideoList{"s.00135"};
    static constexpr Key pipPresentationGraphicsList{"s.00136"};
    // These last keys cover single segments again, beside the group that starts at id 90.
    static constexpr Key graphicsSegmentUndecodableAtByte{"s.00137"};
    static constexpr Key graphicsDataEndsEarly{"s.00138"};
    static constexpr Key graphicsLengthFieldMismatch{"s.00139"};
    static constexpr Key endOfDisplaySetHasData{"s.00140"};
    static constexpr Key graphicsSegmentIncomplete{"s.00141"};
    // This is the highest id in use. A new key needs an unused one, since two constants with the
    // same id would share one text.
    static constexpr Key graphicsSegmentTypeMismatch{"s.00142"};
};
