#pragma once
// The decoded presentation graphics (subtitle) stream of a clip: display sets of a composition and
// window, object and palette definitions become epochs whose windows are scenes, whose object and
// palette versions are frame and palette rolls, and whose compositions are steps of cuts (object
// versions shown with a palette version in a window until the next composition).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMDGraphicsStream.h"
#include "TMDPGCut.h"
#include "TMDPGEpoch.h"
#include "TMDPGStep.h"

class TMDPGStream : public TMDGraphicsStream {
    TMB_TRANSACTION_CLASS(TMDPGStream, TMDGraphicsStream)
public:
    static constexpr uint32_t streamPid = 0x1200;

    // An empty stream (the mutable twin; call inside a transaction).
    static TMBRef<TMDPGStream> streamWithRootObject(const TMBTransactionObject* rootObject);
    // A stream started from its first display set (a presentation composition first); null with an
    // error when the set cannot start a stream or is invalid.
    static TMBRef<TMDPGStream> streamWithDisplaySet(const DisplaySet& displaySet, const TMBTransactionObject* rootObject,
                                                    TMBErrorRef* error = nullptr);
    // Adds the next display set; an empty set ends the stream and keeps every epoch that shows
    // something. False with an error naming the display set and the problem, after which decoding
    // has stopped (epochs already ended stay).
    bool appendDisplaySet(const DisplaySet& displaySet, TMBErrorRef* error = nullptr);
    bool isDecoding() const { return decoding_.pendingDecoding; }

    TMDPGStream* asPGStream() override { return this; }
    TMBRef<TMDPGEpoch> pgEpochAtIndex(std::size_t index) const { return TMBCast<TMDPGEpoch>(objectInEpochsAtIndex(index)); }

private:
    // The decoded segments of one display set by kind, in set order.
    struct SetParts {
        TMDPresentationComposition composition;
        uint64_t pts = 0;
        std::vector<TMDGraphicsWindowDefinition> windowDefinitions;
        std::vector<TMDGraphicsObjectDefinition> objectDefinitions;
        std::vector<TMDGraphicsPaletteDefinition> paletteDefinitions;
    };
    struct DecodingState {
        bool pendingDecoding = false;
        uint64_t displaySetCount = 0;
        TMBRef<TMDPGEpoch> pendingEpoch;
        std::vector<TMBRef<TMDPGEpoch>> pendingEpochs;
        std::map<uint32_t, TMBRef<TMDGraphicsFrameRoll>> pendingObjectIDs;
        std::map<uint32_t, TMBRef<TMDGraphicsPaletteRoll>> pendingPaletteIDs;
        std::map<uint32_t, TMBRef<TMDGraphicsScene>> pendingWindowIDs;
        // The cuts still on screen, ended by the next composition or epoch.
        std::vector<TMBRef<TMDPGCut>> openCuts;
        uint32_t lastCompositionNumber = 0;
        uint32_t lastCompositionTime = 0;  // frame index within the stream
    };

    bool addDisplaySet(const DisplaySet& displaySet, std::string* problem);
    static bool splitDisplaySet(const DisplaySet& displaySet, SetParts* parts, std::string* problem);
    bool checkCompositionSequence(const SetParts& parts, bool isNewEpoch, bool* isRepeat, std::string* problem) const;
    void startEpoch(uint32_t time);
    void endPendingEpoch(std::optional<uint32_t> endTime);
    bool decodeScenes(const TMDGraphicsWindowDefinition& definition, std::string* problem);
    bool checkWindows(const TMDGraphicsWindowDefinition& definition, std::string* problem) const;
    bool decodeFrameRoll(const TMDGraphicsObjectDefinition& definition, std::string* problem);
    bool decodePalette(const TMDGraphicsPaletteDefinition& definition, std::string* problem);
    bool decodeStep(const TMDPresentationComposition& composition, uint32_t time, std::string* problem);
    bool decodeCut(const TMDGraphicsCompositionObject& object, const TMBRef<TMDPGStep>& step,
                   const TMBRef<TMDGraphicsPalette>& palette, uint32_t time, std::string* problem);
    void clearDecodingState();

    DecodingState decoding_;
};
