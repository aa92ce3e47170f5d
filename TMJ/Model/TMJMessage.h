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
};
