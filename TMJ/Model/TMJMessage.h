#pragma once
// The application's messages, named after what they report; each holds the key
// of its text in TMJStrings.
#include "TMBMessageKey.h"

struct TMJMessage {
    using Key = TMBMessageKey<TMJMessage>;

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
    static constexpr Key readingSource{"s.00129"};
    static constexpr Key arrangingVolume{"s.00130"};
    static constexpr Key sourceNotOpened{"s.00086"};
    static constexpr Key sourceNotRecorded{"s.00087"};
    static constexpr Key sourceNotImported{"s.00090"};
    static constexpr Key discInDrive{"s.00091"};
    static constexpr Key importFolderOrImage{"s.00092"};
    static constexpr Key importJob{"s.00093"};
    static constexpr Key importNotStarted{"s.00094"};
    static constexpr Key rootJobUnreadable{"s.00124"};
    static constexpr Key contentNotInitialized{"s.00131"};
    static constexpr Key fileNotFound{"s.00132"};
    static constexpr Key finishingImport{"s.00133"};
    static constexpr Key sourceNotVerified{"s.00134"};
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
    static constexpr Key tracerOperand1Invalid{"s.00149"};
    static constexpr Key tracerOperand2Invalid{"s.00150"};
    static constexpr Key tracerSetOperand1Invalid{"s.00151"};
    static constexpr Key tracerSetOperand2Invalid{"s.00152"};
    static constexpr Key tracerSetOperationInvalid{"s.00153"};
    static constexpr Key tracerSetOperand2Zero{"s.00154"};
    static constexpr Key tracerCompareWithoutFollowingCommand{"s.00155"};
    static constexpr Key tracerCompareOperationInvalid{"s.00156"};
    static constexpr Key tracerCommandInvalid{"s.00157"};
    static constexpr Key tracerLineNumberInvalid{"s.00158"};
    static constexpr Key tracerCommandNotForButton{"s.00159"};
    static constexpr Key tracerCommandNotForMovieObject{"s.00160"};
    static constexpr Key tracerTitleIsBdj{"s.00161"};
    static constexpr Key tracerBreakExecuted{"s.00162"};
};
