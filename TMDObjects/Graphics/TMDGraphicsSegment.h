#pragma once
// One segment of a presentation or interactive graphics stream: reassembled from the PES packets
// that carry it (remembering where each data byte lies in the stream file), decoded into typed
// fields (or their dictionary of named values), and produced again as PES packets.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TMBError.h"
#include "TMBObject.h"
#include "TMBPesPacket.h"
#include "TMBPesPacketProducer.h"
#include "TMBPesPacketProductionSourceProtocol.h"
#include "TMBRange64.h"
#include "TMBRef.h"
#include "TMBValue.h"
#include "TMDGraphicsSegmentFields.h"

class TMDGraphicsSegment : public TMBObject, public TMBPesPacketProductionSourceProtocol {
public:
    enum SegmentType : uint32_t {
        endOfDisplaySet = 1,
        paletteDefinition = 2,
        objectDefinition = 3,
        windowDefinition = 4,
        presentationComposition = 5,
        interactiveComposition = 6,
    };
    static constexpr uint8_t firstFragmentFlag = 0x80;
    static constexpr uint8_t lastFragmentFlag = 0x40;
    static constexpr std::size_t segmentHeaderByteLength = 3;  // code, data length
    static constexpr std::size_t objectSequenceDescriptorOffset = 3;
    static constexpr std::size_t compositionSequenceDescriptorOffset = 8;

    // The type of a segment code, 0 for an unknown code, and back (0 for an unknown type).
    static uint32_t segmentTypeFromCode(uint8_t code);
    static uint8_t codeFromSegmentType(uint32_t segmentType);
    // What a segment of the type is called in messages ("palette definition", ...).
    static const char* kindName(uint32_t segmentType);

    // Starts a segment from the payload of a complete PES packet (its first fragment). No segment,
    // and when asked an error, for a payload that is not exactly one valid segment or fragment.
    static TMBRef<TMDGraphicsSegment> segmentFromPesPacket(const TMBPesPacket& packet, TMBErrorRef* error = nullptr);
    // Adds the next fragment; false (segment unchanged) for a fragment that does not continue it.
    bool appendPesPacket(const TMBPesPacket& packet, TMBErrorRef* error = nullptr);
    // The same from bare segment bytes (code, length, data) with the stream positions of those
    // bytes (`sourceRanges` empty when unknown), as elementary stream files carry them.
    static TMBRef<TMDGraphicsSegment> segmentFromSegmentBytes(std::span<const uint8_t> bytes, uint64_t pts, uint64_t dts,
                                                              const std::vector<TMBRange64>& sourceRanges,
                                                              TMBErrorRef* error = nullptr);
    bool appendSegmentBytes(std::span<const uint8_t> bytes, const std::vector<TMBRange64>& sourceRanges,
                            TMBErrorRef* error = nullptr);

    uint32_t segmentType() const { return segmentType_; }
    uint64_t pts() const { return pts_; }
    uint64_t dts() const { return dts_; }
    bool isComplete() const { return isComplete_; }
    // The complete data bytes (after code and length); empty while fragments are missing.
    std::span<const uint8_t> segmentData() const;
    // Changes whenever the data changes; never 0.
    uint64_t segmentDataVersion() const { return segmentDataVersion_; }
    // Where the data bytes lie in the stream file, in order; empty when unknown.
    const std::vector<TMBRange64>& packetSourceRanges() const { return packetSourceRanges_; }
    // The stream ranges of `length` data bytes from `offset`; empty when unknown or out of range.
    std::vector<TMBRange64> sourceRangesOfDataBytes(std::size_t offset, std::size_t length) const;

    // The decoded fields; none, with an error naming the data byte where decoding stopped, when
    // the data is incomplete or does not follow the layout of its type.
    std::optional<TMDGraphicsSegmentFields> segmentFields(TMBErrorRef* error = nullptr) const;
    // The fields of a segment of one type; none with an error for a segment of another type.
    std::optional<TMDGraphicsPaletteDefinition> paletteDefinitionFields(TMBErrorRef* error = nullptr) const {
        return fieldsOfType<TMDGraphicsPaletteDefinition>(error);
    }
    std::optional<TMDGraphicsObjectDefinition> objectDefinitionFields(TMBErrorRef* error = nullptr) const {
        return fieldsOfType<TMDGraphicsObjectDefinition>(error);
    }
    std::optional<TMDPresentationComposition> presentationCompositionFields(TMBErrorRef* error = nullptr) const {
        return fieldsOfType<TMDPresentationComposition>(error);
    }
    std::optional<TMDInteractiveComposition> interactiveCompositionFields(TMBErrorRef* error = nullptr) const {
        return fieldsOfType<TMDInteractiveComposition>(error);
    }
    // The decoded fields as a dictionary of named values (keys below), for by-name access; none
    // when the data is incomplete or invalid.
    TMBValue segmentPlist() const;

    // PES production of a complete segment; no producer for an incomplete segment (a programming
    // error) or one of a single-packet type that does not fit one PES packet.
    TMBRef<TMBPesPacketProducer> pesPacketProducerWithStreamID(uint8_t streamID, uint32_t streamPid);
    uint64_t packetCountWithPacketProducer(const TMBPesPacketProducer& producer) override;
    TMBRef<TMBPesPacket> packetAtIndex(uint64_t index, const TMBPesPacketProducer& producer) override;

    std::string className() const override { return "TMDGraphicsSegment"; }
    std::string description() const override;

    // Dictionary keys.
    static constexpr const char* typeKey = "plist.type";
    static constexpr const char* ptsKey = "plist.pts";
    static constexpr const char* dtsKey = "plist.dts";
    static constexpr const char* paletteIDKey = "pds.paletteID";
    static constexpr const char* paletteVersionKey = "pds.version";
    static constexpr const char* paletteEntriesKey = "pds.entries";
    static constexpr const char* objectIDKey = "ods.objectID";
    static constexpr const char* objectVersionKey = "ods.version";
    static constexpr const char* objectXSizeKey = "ods.xSize";
    static constexpr const char* objectYSizeKey = "ods.ySize";
    static constexpr const char* objectDataKey = "ods.objectData";
    static constexpr const char* windowsKey = "wds.windows";
    static constexpr const char* windowIDKey = "plist.window.windowID";
    static constexpr const char* windowXPositionKey = "plist.window.xPosition";
    static constexpr const char* windowYPositionKey = "plist.window.yPosition";
    static constexpr const char* windowXSizeKey = "plist.window.xSize";
    static constexpr const char* windowYSizeKey = "plist.window.ySize";
    static constexpr const char* compositionObjectIDKey = "plist.compositionObject.objectID";
    static constexpr const char* compositionWindowIDKey = "plist.compositionObject.windowID";
    static constexpr const char* compositionCroppedKey = "plist.compositionObject.cropped";
    static constexpr const char* compositionForcedOnKey = "plist.compositionObject.forcedOn";
    static constexpr const char* compositionXPositionKey = "plist.compositionObject.xPosition";
    static constexpr const char* compositionYPositionKey = "plist.compositionObject.yPosition";
    static constexpr const char* compositionCropXPositionKey = "plist.compositionObject.cropXPosition";
    static constexpr const char* compositionCropYPositionKey = "plist.compositionObject.cropYPosition";
    static constexpr const char* compositionCropXSizeKey = "plist.compositionObject.cropXSize";
    static constexpr const char* compositionCropYSizeKey = "plist.compositionObject.cropYSize";
    static constexpr const char* videoXSizeKey = "plist.video.xSize";
    static constexpr const char* videoYSizeKey = "plist.video.ySize";
    static constexpr const char* videoFrameRateKey = "plist.video.frameRate";
    static constexpr const char* compositionNumberKey = "plist.composition.number";
    static constexpr const char* compositionStateKey = "plist.composition.state";
    static constexpr const char* pcsPaletteUpdatedKey = "pcs.paletteUpdated";
    static constexpr const char* pcsPaletteIDKey = "pcs.paletteID";
    static constexpr const char* pcsCompositionObjectsKey = "pcs.compositionObjects";
    static constexpr const char* menuTypeKey = "ics.menuType";
    // Byte 12 of the composition as read (stream model and user interface model bits), kept whole
    // because the multiplexed form drops the pop-up bit from the menu type.
    static constexpr const char* modelByteKey = "ics.modelByte";
    static constexpr const char* displayTimeoutKey = "ics.displayTimeout";
    static constexpr const char* interactionTimeoutKey = "ics.interactionTimeout";
    static constexpr const char* menuTypeSourceRangeKey = "ics.menuTypeSourceRange";
    static constexpr const char* menuTypeSourceByteKey = "ics.menuTypeSourceByte";
    static constexpr const char* pageTimeoutKey = "ics.pageTimeout";
    static constexpr const char* pagesKey = "ics.pages";
    static constexpr const char* pageIDKey = "ics.page.pageID";
    static constexpr const char* pageVersionKey = "ics.page.version";
    static constexpr const char* pageUserOpMaskKey = "ics.page.userOpMask";
    static constexpr const char* pageInEffectsKey = "ics.page.inEffects";
    static constexpr const char* pageOutEffectsKey = "ics.page.outEffects";
    static constexpr const char* effectWindowsKey = "ics.page.effect.windows";
    static constexpr const char* effectStepsKey = "ics.page.effect.steps";
    static constexpr const char* effectDurationKey = "ics.page.effect.step.duration";
    static constexpr const char* effectPaletteIDKey = "ics.page.effect.step.paletteID";
    static constexpr const char* effectCompositionObjectsKey = "ics.page.effect.step.compositionObjects";
    static constexpr const char* pageFrameRateDividerKey = "ics.page.frameRateDivider";
    static constexpr const char* pageDefaultButtonIDKey = "ics.page.defaultButtonID";
    static constexpr const char* pageTimeoutButtonIDKey = "ics.page.timeoutButtonID";
    static constexpr const char* pagePaletteIDKey = "ics.page.paletteID";
    static constexpr const char* pageButtonGroupsKey = "ics.page.buttonGroups";
    static constexpr const char* groupDefaultButtonIDKey = "ics.page.buttonGroup.defaultButtonID";
    static constexpr const char* groupButtonsKey = "ics.page.buttonGroup.buttons";
    static constexpr const char* buttonIDKey = "ics.page.button.buttonID";
    static constexpr const char* buttonUserOpButtonNumberKey = "ics.page.button.userOpButtonNumber";
    static constexpr const char* buttonAutoActivatesKey = "ics.page.button.autoActivates";
    static constexpr const char* buttonXPositionKey = "ics.page.button.xPosition";
    static constexpr const char* buttonYPositionKey = "ics.page.button.yPosition";
    static constexpr const char* buttonUpKey = "ics.page.button.upButtonID";
    static constexpr const char* buttonDownKey = "ics.page.button.downButtonID";
    static constexpr const char* buttonLeftKey = "ics.page.button.leftButtonID";
    static constexpr const char* buttonRightKey = "ics.page.button.rightButtonID";
    static constexpr const char* buttonNormalStartKey = "ics.page.button.normalStartID";
    static constexpr const char* buttonNormalEndKey = "ics.page.button.normalEndID";
    static constexpr const char* buttonNormalRepeatsKey = "ics.page.button.normalRepeats";
    static constexpr const char* buttonSelectedSoundKey = "ics.page.button.selectedSoundID";
    static constexpr const char* buttonSelectedStartKey = "ics.page.button.selectedStartID";
    static constexpr const char* buttonSelectedEndKey = "ics.page.button.selectedEndID";
    static constexpr const char* buttonSelectedRepeatsKey = "ics.page.button.selectedRepeats";
    static constexpr const char* buttonActivatedSoundKey = "ics.page.button.activatedSoundID";
    static constexpr const char* buttonActivatedStartKey = "ics.page.button.activatedStartID";
    static constexpr const char* buttonActivatedEndKey = "ics.page.button.activatedEndID";
    static constexpr const char* buttonCommandDataKey = "ics.page.button.commandData";
    static constexpr const char* buttonCommandSourceRangesKey = "ics.page.button.commandSourceRanges";

protected:
    TMDGraphicsSegment() = default;
    void storeSegmentData(std::vector<uint8_t> data);
    void storeType(uint32_t segmentType) { segmentType_ = segmentType; }
    void storePts(uint64_t pts) { pts_ = pts; }
    void storeDts(uint64_t dts) { dts_ = dts; }

private:
    template <class Fields>
    std::optional<Fields> fieldsOfType(TMBErrorRef* error) const {
        if (!isOfType(TMDGraphicsSegmentTypeOf<Fields>::value, error)) return std::nullopt;
        std::optional<TMDGraphicsSegmentFields> fields = segmentFields(error);
        if (!fields) return std::nullopt;
        return std::get<Fields>(std::move(*fields));
    }
    bool isOfType(uint32_t segmentType, TMBErrorRef* error) const;
    bool startWithSegmentBytes(std::span<const uint8_t> bytes, uint64_t pts, uint64_t dts,
                               const std::vector<TMBRange64>* sourceRanges, TMBErrorRef* error);
    bool continueWithSegmentBytes(std::span<const uint8_t> bytes, const std::vector<TMBRange64>* sourceRanges,
                                  TMBErrorRef* error);
    bool finishFragments(TMBErrorRef* error);
    std::size_t repeatedFragmentHeaderLength() const;
    std::size_t sequenceDescriptorOffset() const;
    void checkProducer(const TMBPesPacketProducer& producer) const;

    std::vector<uint8_t> data_;
    std::vector<TMBRange64> packetSourceRanges_;
    uint64_t pts_ = 0, dts_ = 0;
    uint64_t segmentDataVersion_ = 0;
    uint32_t segmentType_ = endOfDisplaySet;
    bool isComplete_ = false;
    bool hasSourceRanges_ = false;
};

using TMDGraphicsSegmentRef = TMBRef<TMDGraphicsSegment>;
