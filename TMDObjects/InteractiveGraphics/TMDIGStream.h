#pragma once
// The decoded interactive graphics (menu) stream of a clip: display sets of graphics segments are
// decoded into epochs, updates, pages, button groups, buttons, button animations, page effects
// and palettes, keeping the stream positions of button commands and of the menu type byte.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "TMDGraphicsSegment.h"
#include "TMDGraphicsStream.h"
#include "TMDIGEpoch.h"

class TMDIGCut;

class TMDIGStream : public TMDGraphicsStream {
    TMB_TRANSACTION_CLASS(TMDIGStream, TMDGraphicsStream)
public:
    static constexpr uint32_t streamPid = 0x1400;

    // An empty stream (the mutable twin; call inside a transaction).
    static TMBRef<TMDIGStream> streamWithRootObject(const TMBTransactionObject* rootObject);
    // A stream started from its first display set (an interactive composition first); null when
    // the set cannot start a stream or is invalid.
    static TMBRef<TMDIGStream> streamWithDisplaySet(const DisplaySet& displaySet, const TMBTransactionObject* rootObject);
    // Adds the next display set; an empty set ends the stream. False for an invalid set, after
    // which decoding has stopped and the stream should be discarded.
    bool appendDisplaySet(const DisplaySet& displaySet);
    bool isDecoding() const { return decoding_.pendingDecoding; }

    TMDIGStream* asIGStream() override { return this; }
    TMBRef<TMDIGEpoch> igEpochAtIndex(std::size_t index) const { return TMBCast<TMDIGEpoch>(objectInEpochsAtIndex(index)); }
    std::vector<TMDGraphicsSegmentRef> segmentList() const { return {}; }

private:
    struct DecodingState {
        bool pendingDecoding = false;
        TMBRef<TMDIGEpoch> pendingEpoch;
        std::vector<TMBRef<TMDIGEpoch>> pendingEpochs;
        std::map<uint32_t, TMBRef<TMDGraphicsFrameRoll>> pendingObjectIDs;
        std::map<uint32_t, TMBRef<TMDGraphicsPaletteRoll>> pendingPaletteIDs;
        std::map<uint32_t, uint32_t> pendingPageIDs;  // page id → last version
        std::vector<TMBRef<TMDIGPage>> pendingPages;
    };

    using Composition = TMDInteractiveComposition;

    bool addDisplaySet(const DisplaySet& displaySet);
    bool startEpoch(const Composition& composition, const TMDGraphicsSegment& segment, const DisplaySet& displaySet);
    bool addPendingEpochWithNextDts(std::optional<uint64_t> nextDts);
    bool addPages(const Composition& composition, uint64_t pts, bool isNewEpoch);
    TMBRef<TMDIGPage> decodedPage(const Composition::Page& fields);
    bool decodeButtonGroup(const Composition::ButtonGroup& fields, const TMBRef<TMDIGPage>& page);
    bool decodeButton(const Composition::Button& fields, const TMBRef<TMDIGButtonGroup>& group, const TMBRef<TMDIGPage>& page);
    TMBRef<TMDGraphicsTimeline> decodedButtonTimeline(uint32_t start, uint32_t end, TMBPoint origin,
                                                      const TMBRef<TMDIGPage>& page);
    bool decodedPageEffects(const Composition::EffectSequence& fields, TMBRef<TMDGraphicsTimeline>* effects);
    bool decodePalette(const TMDGraphicsSegment& segment);
    bool decodeFrameRoll(const TMDGraphicsSegment& segment);
    TMBRef<TMDGraphicsFrame> lastFrameOfObject(uint32_t objectID) const;
    static bool cropCut(const TMDGraphicsCompositionObject& object, const TMDGraphicsFrame& frame, TMDIGCut& cut);
    void clearDecodingState();

    DecodingState decoding_;
};
