#include "TMDIGStream.h"

#include "TMDCommand.h"
#include "TMDGraphicsSegmentPlist.h"
#include "TMDIGCut.h"
#include "TMDIGStep.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDIGStream)

using Segment = TMDGraphicsSegment;

namespace {

constexpr uint32_t noButton16 = 0xFFFF;

constexpr auto field = &TMDGraphicsSegmentPlist::field;
constexpr auto flagField = &TMDGraphicsSegmentPlist::flagField;
constexpr auto arrayField = &TMDGraphicsSegmentPlist::arrayField;

}  // namespace

TMBRef<TMDIGStream> TMDIGStream::streamWithRootObject(const TMBTransactionObject* rootObject) {
    return streamWithPid<TMDIGStream>(streamPid, rootObject);
}

TMBRef<TMDIGStream> TMDIGStream::streamWithDisplaySet(const DisplaySet& displaySet, const TMBTransactionObject* rootObject) {
    if (displaySet.empty() || displaySet.front()->segmentType() != Segment::interactiveComposition) return {};
    TMBValue composition = displaySet.front()->segmentPlist();
    if (composition.isNone()) return {};
    TMBRef<TMDIGStream> stream = streamWithRootObject(rootObject);
    stream->setShouldContinue(field(composition, Segment::compositionStateKey) == 3);
    stream->setVideoPixelWidth(field(composition, Segment::videoXSizeKey));
    stream->setVideoPixelHeight(field(composition, Segment::videoYSizeKey));
    stream->setVideoFrameRateCode(field(composition, Segment::videoFrameRateKey));
    stream->decoding_.pendingDecoding = true;
    if (!stream->appendDisplaySet(displaySet)) return {};
    return stream;
}

bool TMDIGStream::appendDisplaySet(const DisplaySet& displaySet) {
    if (addDisplaySet(displaySet)) return true;
    clearDecodingState();
    return false;
}

void TMDIGStream::clearDecodingState() { decoding_ = DecodingState(); }

bool TMDIGStream::addDisplaySet(const DisplaySet& displaySet) {
    if (!decoding_.pendingDecoding) return false;
    if (displaySet.empty()) {
        if (!addPendingEpochWithNextDts(std::nullopt)) return false;
        for (const TMBRef<TMDIGEpoch>& epoch : decoding_.pendingEpochs) insertObjectInEpochsAtIndex(epoch, countOfEpochs());
        clearDecodingState();
        return true;
    }
    if (displaySet.front()->segmentType() != Segment::interactiveComposition) return false;
    for (std::size_t i = 1; i < displaySet.size(); ++i) {
        uint32_t type = displaySet[i]->segmentType();
        if (type != Segment::paletteDefinition && type != Segment::objectDefinition) return false;
    }
    TMBValue composition = displaySet.front()->segmentPlist();
    if (composition.isNone()) return false;
    uint32_t state = field(composition, Segment::compositionStateKey);
    bool isNewEpoch = state == 2 || state == 3;
    if (isNewEpoch) {
        if (!addPendingEpochWithNextDts(displaySet.front()->dts())) return false;
        if (!startEpoch(composition, displaySet)) return false;
    } else if (!decoding_.pendingEpoch) {
        return false;
    }
    for (const TMDGraphicsSegmentRef& segment : displaySet)
        if (segment->segmentType() == Segment::paletteDefinition && !decodePaletteWithPlist(segment->segmentPlist()))
            return false;
    return addPages(composition, isNewEpoch);
}

bool TMDIGStream::startEpoch(const TMBValue& composition, const DisplaySet& displaySet) {
    decoding_.pendingObjectIDs.clear();
    decoding_.pendingPaletteIDs.clear();
    decoding_.pendingPageIDs.clear();
    decoding_.pendingPages.clear();
    uint32_t menuType = field(composition, Segment::menuTypeKey);
    if (menuType > TMDIGEpoch::popUpMenu) return false;
    TMBRef<TMDIGEpoch> epoch = TMDIGEpoch::epochWithRootObject(this);
    epoch->setMenuType(menuType);
    epoch->setCompositionModelByte(uint8_t(field(composition, Segment::modelByteKey)));
    const TMBValue& range = composition[TMBValue(Segment::menuTypeSourceRangeKey)];
    if (!range.isNone()) {
        epoch->setMenuTypeSourceRange(range);
        epoch->setMenuTypeSourceByte(uint8_t(field(composition, Segment::menuTypeSourceByteKey)));
    }
    uint32_t start = frameIndexForTimeStamp(composition[TMBValue(Segment::ptsKey)].uint64Value());
    epoch->setInStreamTimeIndex(start);
    epoch->setPageTimeLength(field(composition, Segment::pageTimeoutKey));
    if (menuType == TMDIGEpoch::multiplexedMenu && composition[TMBValue(Segment::displayTimeoutKey)].uint64Value() != 0) {
        uint32_t display = frameIndexForTimeStamp(composition[TMBValue(Segment::displayTimeoutKey)].uint64Value());
        uint32_t interaction = frameIndexForTimeStamp(composition[TMBValue(Segment::interactionTimeoutKey)].uint64Value());
        if (display < start || interaction < start) return false;
        epoch->setDisplayTimeLength(display - start);
        epoch->setInteractionTimeLength(interaction - start);
    }
    decoding_.pendingEpoch = epoch;
    for (const TMDGraphicsSegmentRef& segment : displaySet)
        if (segment->segmentType() == Segment::objectDefinition && !decodeFrameRollWithPlist(segment->segmentPlist()))
            return false;
    return true;
}

bool TMDIGStream::addPendingEpochWithNextDts(std::optional<uint64_t> nextDts) {
    TMBRef<TMDIGEpoch> epoch = decoding_.pendingEpoch;
    if (!epoch) return true;
    if (nextDts) {
        uint32_t next = frameIndexFloorForTimeStamp(*nextDts);
        uint32_t start = epoch->inStreamTimeIndex();
        if (next <= start) return false;
        uint32_t distance = next - start;
        std::size_t updateCount = epoch->countOfUpdates();
        if (updateCount && distance <= epoch->objectInUpdatesAtIndex(updateCount - 1)->inTimeIndex()) return false;
        if (epoch->displayTimeLength() == 0 || epoch->displayTimeLength() > distance) epoch->setDisplayTimeLength(distance);
    }
    decoding_.pendingEpochs.push_back(epoch);
    decoding_.pendingEpoch = nullptr;
    return true;
}

bool TMDIGStream::addPages(const TMBValue& composition, bool isNewEpoch) {
    TMBRef<TMDIGEpoch> epoch = decoding_.pendingEpoch;
    const TMBValue::Array& pages = arrayField(composition, Segment::pagesKey);
    TMBRef<TMDIGUpdate> update;
    if (!isNewEpoch) {
        uint32_t time = frameIndexForTimeStamp(composition[TMBValue(Segment::ptsKey)].uint64Value());
        if (time < epoch->inStreamTimeIndex() || pages.size() != epoch->countOfPages()) return false;
        update = TMDIGUpdate::updateWithRootObject(this);
        update->setShouldAcquire(field(composition, Segment::compositionStateKey) == 1);
        update->setInTimeIndex(time - epoch->inStreamTimeIndex());
        epoch->insertObjectInUpdatesAtIndex(update, epoch->countOfUpdates());
    }
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const TMBValue& plist = pages[index];
        uint32_t pageID = field(plist, Segment::pageIDKey), version = field(plist, Segment::pageVersionKey);
        if (pageID != index) return false;
        auto known = decoding_.pendingPageIDs.find(pageID);
        if (known != decoding_.pendingPageIDs.end() && known->second == version) continue;
        uint32_t expected = known == decoding_.pendingPageIDs.end() ? 0 : (known->second + 1) % 256;
        if (version != expected) return false;
        TMBRef<TMDIGPage> page = decodedPageWithPlist(plist);
        if (!page) return false;
        decoding_.pendingPageIDs[pageID] = version;
        if (update) {
            update->mutablePages()->setObject(page, TMBValue(pageID));
            decoding_.pendingPages[pageID] = page;
        } else {
            epoch->insertObjectInPagesAtIndex(page, epoch->countOfPages());
            decoding_.pendingPages.push_back(page);
        }
    }
    return true;
}

TMBRef<TMDIGPage> TMDIGStream::decodedPageWithPlist(const TMBValue& plist) {
    TMBRef<TMDIGPage> page = TMDIGPage::pageWithRootObject(this);
    page->setUserOpMask(plist[TMBValue(Segment::pageUserOpMaskKey)].uint64Value());
    page->setFrameRateDivider(field(plist, Segment::pageFrameRateDividerKey));
    uint32_t defaultButton = field(plist, Segment::pageDefaultButtonIDKey);
    if (defaultButton <= 0xFFFE) page->setDefaultSelectedButtonID(defaultButton);
    uint32_t timeoutButton = field(plist, Segment::pageTimeoutButtonIDKey);
    if (timeoutButton <= 0xFFFE) page->setShouldTimeoutActivateButton(true);
    if (timeoutButton < 0xFFFE) page->setTimeoutActivatedButtonID(timeoutButton);
    TMBRef<TMDGraphicsTimeline> effects;
    if (!decodedPageEffectsWithPlist(plist[TMBValue(Segment::pageInEffectsKey)], &effects)) return {};
    page->setInEffects(effects);
    if (!decodedPageEffectsWithPlist(plist[TMBValue(Segment::pageOutEffectsKey)], &effects)) return {};
    page->setOutEffects(effects);
    auto roll = decoding_.pendingPaletteIDs.find(field(plist, Segment::pagePaletteIDKey));
    if (roll == decoding_.pendingPaletteIDs.end() || !roll->second->lastPalette()) return {};
    page->setPalette(roll->second->lastPalette());
    for (const TMBValue& group : arrayField(plist, Segment::pageButtonGroupsKey))
        if (!arrayField(group, Segment::groupButtonsKey).empty() && !decodedButtonGroupWithPlist(group, page)) return {};
    return page;
}

bool TMDIGStream::decodedButtonGroupWithPlist(const TMBValue& plist, const TMBRef<TMDIGPage>& page) {
    TMBRef<TMDIGButtonGroup> group = TMDIGButtonGroup::buttonGroupWithRootObject(this);
    uint32_t defaultButton = field(plist, Segment::groupDefaultButtonIDKey);
    if (defaultButton != noButton16) group->setDefaultEnabledButtonID(defaultButton);
    page->insertObjectInButtonGroupsAtIndex(group, page->countOfButtonGroups());
    for (const TMBValue& button : arrayField(plist, Segment::groupButtonsKey))
        if (!decodeButtonWithPlist(button, group, page)) return false;
    return true;
}

bool TMDIGStream::decodeButtonWithPlist(const TMBValue& plist, const TMBRef<TMDIGButtonGroup>& group,
                                        const TMBRef<TMDIGPage>& page) {
    uint32_t buttonID = field(plist, Segment::buttonIDKey);
    if (page->buttonWithID(buttonID)) return false;
    TMBRef<TMDIGButton> button = TMDIGButton::buttonWithButtonID(buttonID, this);
    button->setUserOpButtonNumber(field(plist, Segment::buttonUserOpButtonNumberKey));
    button->setShouldAutoActivate(flagField(plist, Segment::buttonAutoActivatesKey));
    button->setUpButtonID(field(plist, Segment::buttonUpKey));
    button->setDownButtonID(field(plist, Segment::buttonDownKey));
    button->setLeftButtonID(field(plist, Segment::buttonLeftKey));
    button->setRightButtonID(field(plist, Segment::buttonRightKey));
    TMBPoint origin{float(field(plist, Segment::buttonXPositionKey)), float(field(plist, Segment::buttonYPositionKey))};
    struct State {
        const char* start;
        const char* end;
        const char* repeats;
    };
    const State states[] = {{Segment::buttonNormalStartKey, Segment::buttonNormalEndKey, Segment::buttonNormalRepeatsKey},
                            {Segment::buttonSelectedStartKey, Segment::buttonSelectedEndKey, Segment::buttonSelectedRepeatsKey},
                            {Segment::buttonActivatedStartKey, Segment::buttonActivatedEndKey, nullptr}};
    TMBRef<TMDGraphicsTimeline> timelines[3];
    for (int i = 0; i < 3; ++i) {
        uint32_t start = field(plist, states[i].start), end = field(plist, states[i].end);
        timelines[i] = decodedButtonTimeline(start, end, origin, page);
        if (!timelines[i]) return false;
        bool repeats = states[i].repeats && start != end && flagField(plist, states[i].repeats);
        if (i == 0) button->setShouldNormalRepeat(repeats);
        if (i == 1) button->setShouldSelectedRepeat(repeats);
    }
    button->setNormalAnimation(timelines[0]);
    button->setSelectedAnimation(timelines[1]);
    button->setActivatedAnimation(timelines[2]);
    button->setSelectedSoundID(field(plist, Segment::buttonSelectedSoundKey));
    button->setActivatedSoundID(field(plist, Segment::buttonActivatedSoundKey));
    const TMBValue& commandData = plist[TMBValue(Segment::buttonCommandDataKey)];
    std::vector<TMDCommandRef> commands;
    if (commandData.type() == TMBValue::Type::Data) {
        const TMBValue::Bytes& bytes = commandData.dataValue();
        for (std::size_t offset = 0; offset + TMDCommand::byteLength <= bytes.size(); offset += TMDCommand::byteLength) {
            std::string warning;
            commands.push_back(TMDCommand::commandWithBytes(bytes.data() + offset, &warning));
        }
    }
    button->commandSet()->setCommands(commands);
    const TMBValue& ranges = plist[TMBValue(Segment::buttonCommandSourceRangesKey)];
    if (!ranges.isNone()) button->setCommandSourceRanges(ranges);
    group->mutableButtons()->setObject(button, TMBValue(buttonID));
    page->mutableButtons()->setObject(button, TMBValue(buttonID));
    return true;
}

TMBRef<TMDGraphicsFrame> TMDIGStream::lastFrameOfObject(uint32_t objectID) const {
    auto roll = decoding_.pendingObjectIDs.find(objectID);
    return roll == decoding_.pendingObjectIDs.end() ? TMBRef<TMDGraphicsFrame>() : roll->second->lastFrame();
}

TMBRef<TMDGraphicsTimeline> TMDIGStream::decodedButtonTimeline(uint32_t start, uint32_t end, TMBPoint origin,
                                                               const TMBRef<TMDIGPage>& page) {
    TMBRef<TMDGraphicsTimeline> timeline = TMDGraphicsTimeline::timelineWithRootObject(this);
    uint32_t divider = page->frameRateDivider();
    uint32_t last = divider != 0 ? end : start;
    if (start == noButton16 && last == noButton16) return timeline;
    TMBRef<TMDGraphicsPalette> palette = page->palette();
    uint32_t duration = divider != 0 ? divider : 1;
    uint32_t time = 0;
    for (uint32_t objectID = start;; objectID = objectID < last ? objectID + 1 : objectID - 1) {
        TMBRef<TMDGraphicsFrame> frame = lastFrameOfObject(objectID);
        if (!frame) return {};
        TMBRef<TMDIGStep> step = TMDIGStep::stepWithRootObject(this);
        timeline->insertObjectInStepsAtIndex(step, timeline->countOfSteps());
        TMBRef<TMDIGCut> cut = TMDIGCut::cutWithRootObject(this);
        cut->setFramePixelOrigin(origin);
        cut->setInTimeIndex(time);
        cut->setOutTimeIndex(time + duration);
        time += duration;
        step->insertObjectInCutsAtIndex(cut, step->countOfCuts());
        frame->insertObjectInCutsAtIndex(cut, frame->countOfCuts());
        palette->insertObjectInCutsAtIndex(cut, palette->countOfCuts());
        if (objectID == last) break;
    }
    return timeline;
}

bool TMDIGStream::decodedPageEffectsWithPlist(const TMBValue& plist, TMBRef<TMDGraphicsTimeline>* effects) {
    *effects = nullptr;
    const TMBValue::Array& windows = arrayField(plist, Segment::effectWindowsKey);
    const TMBValue::Array& steps = arrayField(plist, Segment::effectStepsKey);
    if (windows.empty() || steps.empty()) return true;
    TMBRef<TMDGraphicsTimeline> timeline = TMDGraphicsTimeline::timelineWithRootObject(this);
    std::vector<TMBRef<TMDGraphicsScene>> scenes;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        scenes.push_back(TMDGraphicsScene::sceneWithRootObject(this));
        timeline->insertObjectInScenesAtIndex(scenes.back(), i);
    }
    for (const TMBValue& effect : steps) {
        auto roll = decoding_.pendingPaletteIDs.find(field(effect, Segment::effectPaletteIDKey));
        if (roll == decoding_.pendingPaletteIDs.end() || !roll->second->lastPalette()) return false;
        TMBRef<TMDGraphicsPalette> palette = roll->second->lastPalette();
        TMBRef<TMDIGStep> step = TMDIGStep::stepWithRootObject(this);
        timeline->insertObjectInStepsAtIndex(step, timeline->countOfSteps());
        uint32_t duration = field(effect, Segment::effectDurationKey), time = 0;
        for (const TMBValue& object : arrayField(effect, Segment::effectCompositionObjectsKey)) {
            TMBRef<TMDGraphicsFrame> frame = lastFrameOfObject(field(object, Segment::compositionObjectIDKey));
            uint32_t windowID = field(object, Segment::compositionWindowIDKey);
            if (!frame || windowID >= scenes.size()) return false;
            TMBRef<TMDIGCut> cut = TMDIGCut::cutWithRootObject(this);
            cut->setFramePixelOrigin({float(field(object, Segment::compositionXPositionKey)),
                                      float(field(object, Segment::compositionYPositionKey))});
            if (flagField(object, Segment::compositionCroppedKey))
                cut->setFrameCropBounds(TMBRect::rectWithX(
                    float(field(object, Segment::compositionCropXPositionKey)), float(field(object, Segment::compositionCropYPositionKey)),
                    float(field(object, Segment::compositionCropXSizeKey)), float(field(object, Segment::compositionCropYSizeKey))));
            cut->setInTimeIndex(time);
            cut->setOutTimeIndex(time + duration);
            time += duration;
            palette->insertObjectInCutsAtIndex(cut, palette->countOfCuts());
            frame->insertObjectInCutsAtIndex(cut, frame->countOfCuts());
            step->insertObjectInCutsAtIndex(cut, step->countOfCuts());
            scenes[windowID]->insertObjectInCutsAtIndex(cut, scenes[windowID]->countOfCuts());
        }
    }
    *effects = timeline;
    return true;
}

bool TMDIGStream::decodePaletteWithPlist(const TMBValue& plist) {
    if (plist.isNone()) return false;
    uint32_t paletteID = field(plist, Segment::paletteIDKey);
    TMBRef<TMDGraphicsPaletteRoll>& roll = decoding_.pendingPaletteIDs[paletteID];
    if (!roll) {
        roll = TMDGraphicsPaletteRoll::paletteRollWithRootObject(this);
        decoding_.pendingEpoch->insertObjectInPaletteRollsAtIndex(roll, decoding_.pendingEpoch->countOfPaletteRolls());
    }
    const TMBValue& entries = plist[TMBValue(Segment::paletteEntriesKey)];
    std::span<const uint8_t> bytes;
    if (entries.type() == TMBValue::Type::Data) bytes = entries.dataValue();
    TMDGraphicsPaletteRoll::Addition addition = roll->addPaletteVersion(field(plist, Segment::paletteVersionKey), bytes);
    return addition == TMDGraphicsPaletteRoll::Addition::added || addition == TMDGraphicsPaletteRoll::Addition::repeated;
}

bool TMDIGStream::decodeFrameRollWithPlist(const TMBValue& plist) {
    if (plist.isNone() || field(plist, Segment::objectVersionKey) != 0) return false;
    uint32_t objectID = field(plist, Segment::objectIDKey);
    if (decoding_.pendingObjectIDs.count(objectID)) return false;
    TMBSize size{float(field(plist, Segment::objectXSizeKey)), float(field(plist, Segment::objectYSizeKey))};
    TMBRef<TMDGraphicsFrameRoll> roll = TMDGraphicsFrameRoll::frameRollWithPixelSize(size, this);
    decoding_.pendingEpoch->insertObjectInFrameRollsAtIndex(roll, decoding_.pendingEpoch->countOfFrameRolls());
    decoding_.pendingObjectIDs[objectID] = roll;
    TMBRef<TMDGraphicsFrame> frame = TMDGraphicsFrame::frameWithRootObject(this);
    frame->setPixelData(plist[TMBValue(Segment::objectDataKey)].dataValue());
    roll->insertObjectInFramesAtIndex(frame, 0);
    return true;
}
