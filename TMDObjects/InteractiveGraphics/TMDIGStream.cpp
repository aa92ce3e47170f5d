/*
 * Decodes display sets, lists of segments that begin with a composition, into epochs, pages,
 * buttons and their animations. streamWithDisplaySet() opens a stream with the first set,
 * appendDisplaySet() takes the following ones in stream order, and an empty set ends the decoding.
 * The work in progress lives in decoding_: palettes and objects are registered there by id, and
 * pages then refer to them by those ids. Finished epochs wait there too and join the stream only
 * at the empty set, so a refused set, which discards this state, leaves no half-decoded epochs in
 * the stream.
 */
#include "TMDIGStream.h"

#include <algorithm>

#include "TMDCommand.h"
#include "TMDGraphicsFrameRoll.h"
#include "TMDGraphicsRenderer.h"
#include "TMDIGCut.h"
#include "TMDIGStep.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDIGStream)

using Segment = TMDGraphicsSegment;
using Descriptor = TMDGraphicsCompositionDescriptor;

TMBRef<TMDIGStream> TMDIGStream::streamWithRootObject(const TMBTransactionObject* rootObject) {
    return streamWithPid<TMDIGStream>(streamPid, rootObject);
}

TMBRef<TMDIGStream> TMDIGStream::streamWithDisplaySet(const DisplaySet& displaySet, const TMBTransactionObject* rootObject) {
    if (displaySet.empty() || displaySet.front()->segmentType() != Segment::interactiveComposition) return {};
    std::optional<Composition> composition = displaySet.front()->interactiveCompositionFields();
    if (!composition) return {};
    TMBRef<TMDIGStream> stream = streamWithRootObject(rootObject);
    stream->setShouldContinue(composition->descriptor.compositionState == Descriptor::epochContinue);
    stream->setVideoPixelWidth(composition->descriptor.videoXSize);
    stream->setVideoPixelHeight(composition->descriptor.videoYSize);
    // The video format is set before the first set is added, because adding it already turns time
    // stamps into frame indexes.
    stream->setVideoFrameRateCode(composition->descriptor.videoFrameRate);
    // addDisplaySet() refuses every set, even the empty closing one, unless this flag is set.
    stream->decoding_.pendingDecoding = true;
    if (!stream->appendDisplaySet(displaySet)) return {};
    return stream;
}

bool TMDIGStream::appendDisplaySet(const DisplaySet& displaySet) {
    if (addDisplaySet(displaySet)) return true;
    // One refused set ends the decoding: the epochs collected so far are dropped with the rest of
    // the state.
    clearDecodingState();
    return false;
}

void TMDIGStream::clearDecodingState() { decoding_ = DecodingState(); }

bool TMDIGStream::addDisplaySet(const DisplaySet& displaySet) {
    if (!decoding_.pendingDecoding) return false;
    if (displaySet.empty()) {
        // No epoch follows to limit the last one, so its display time stays as it was coded.
        if (!addPendingEpochWithNextDts(std::nullopt)) return false;
        for (const TMBRef<TMDIGEpoch>& epoch : decoding_.pendingEpochs) insertObjectInEpochsAtIndex(epoch, countOfEpochs());
        clearDecodingState();
        return true;
    }
    const TMDGraphicsSegment& compositionSegment = *displaySet.front();
    if (compositionSegment.segmentType() != Segment::interactiveComposition) return false;
    // After the composition only palettes and objects may follow; a segment of another type
    // refuses the whole set.
    for (std::size_t i = 1; i < displaySet.size(); ++i) {
        uint32_t type = displaySet[i]->segmentType();
        if (type != Segment::paletteDefinition && type != Segment::objectDefinition) return false;
    }
    std::optional<Composition> composition = compositionSegment.interactiveCompositionFields();
    if (!composition) return false;
    bool isNewEpoch = composition->descriptor.startsEpoch();
    if (isNewEpoch) {
        // The previous epoch is closed before startEpoch() clears the id tables and replaces
        // pendingEpoch. The decoding time of the new composition limits how long the previous
        // epoch can be displayed.
        if (!addPendingEpochWithNextDts(compositionSegment.dts())) return false;
        if (!startEpoch(*composition, compositionSegment, displaySet)) return false;
    } else if (!decoding_.pendingEpoch) {
        // A set that does not start an epoch can only update one that is already open.
        return false;
    }
    // Palettes come after startEpoch(), since their rolls are added to pendingEpoch, and before
    // addPages(), since each decoded page looks up the newest palette with its id.
    for (const TMDGraphicsSegmentRef& segment : displaySet)
        if (segment->segmentType() == Segment::paletteDefinition && !decodePalette(*segment)) return false;
    return addPages(*composition, compositionSegment.pts(), isNewEpoch);
}

bool TMDIGStream::startEpoch(const Composition& composition, const TMDGraphicsSegment& segment, const DisplaySet& displaySet) {
    // Ids are known per epoch: objects and palettes of the previous epoch can no longer be
    // referred to, and page versions begin at 0 again.
    decoding_.pendingObjectIDs.clear();
    decoding_.pendingPaletteIDs.clear();
    decoding_.pendingPageIDs.clear();
    decoding_.pendingPages.clear();
    // Checked here so that a bad value in the stream refuses the set instead of raising the
    // failure in setMenuType().
    if (composition.menuType > TMDIGEpoch::popUpMenu) return false;
    TMBRef<TMDIGEpoch> epoch = TMDIGEpoch::epochWithRootObject(this);
    epoch->setMenuType(composition.menuType);
    epoch->setCompositionModelByte(composition.modelByte);
    if (composition.menuTypeSourceRange) {
        epoch->setMenuTypeSourceRange(TMBValue(*composition.menuTypeSourceRange));
        epoch->setMenuTypeSourceByte(composition.modelByte);
    }
    uint32_t start = frameIndexForTimeStamp(segment.pts());
    epoch->setInStreamTimeIndex(start);
    epoch->setPageTimeLength(composition.pageTimeout);
    // The coded time-outs are points in time, while the epoch stores lengths from its start: with
    // the start at frame 100 and a time-out at frame 350 the length is 250. A time-out before the
    // start is refused, as the unsigned subtraction would wrap.
    if (composition.menuType == TMDIGEpoch::multiplexedMenu && composition.displayTimeout != 0) {
        uint32_t display = frameIndexForTimeStamp(composition.displayTimeout);
        uint32_t interaction = frameIndexForTimeStamp(composition.interactionTimeout);
        if (display < start || interaction < start) return false;
        epoch->setDisplayTimeLength(display - start);
        epoch->setInteractionTimeLength(interaction - start);
    }
    // decodeFrameRoll() adds its rolls to pendingEpoch, so the epoch must be in place first.
    // Objects are decoded only at the start of an epoch, so its later page versions can use just
    // these.
    decoding_.pendingEpoch = epoch;
    for (const TMDGraphicsSegmentRef& object : displaySet)
        if (object->segmentType() == Segment::objectDefinition && !decodeFrameRoll(*object)) return false;
    return true;
}

bool TMDIGStream::addPendingEpochWithNextDts(std::optional<uint64_t> nextDts) {
    TMBRef<TMDIGEpoch> epoch = decoding_.pendingEpoch;
    // Nothing is open before the first epoch, which is not an error.
    if (!epoch) return true;
    if (nextDts) {
        uint32_t next = frameIndexFloorForTimeStamp(*nextDts);
        uint32_t start = epoch->inStreamTimeIndex();
        // An epoch must last at least one frame, which also keeps the subtraction below from
        // wrapping.
        if (next <= start) return false;
        uint32_t distance = next - start;
        std::size_t updateCount = epoch->countOfUpdates();
        // The last update must lie before the next epoch: with a distance of 50 frames, an update
        // at 49 is accepted and one at 50 is refused.
        if (updateCount && distance <= epoch->objectInUpdatesAtIndex(updateCount - 1)->inTimeIndex()) return false;
        // A length of 0 counts as not set and takes the whole distance. With a distance of 50, a
        // length of 80 is cut to 50 and one of 30 is kept.
        if (epoch->displayTimeLength() == 0 || epoch->displayTimeLength() > distance) epoch->setDisplayTimeLength(distance);
    }
    decoding_.pendingEpochs.push_back(epoch);
    decoding_.pendingEpoch = nullptr;
    return true;
}

bool TMDIGStream::addPages(const Composition& composition, uint64_t pts, bool isNewEpoch) {
    TMBRef<TMDIGEpoch> epoch = decoding_.pendingEpoch;
    const std::vector<Composition::Page>& pages = composition.pages;
    TMBRef<TMDIGUpdate> update;
    if (!isNewEpoch) {
        uint32_t time = frameIndexForTimeStamp(pts);
        // An update lists every page of the epoch, changed or not, so the counts must agree. This
        // also keeps the index into pendingPages below within range.
        if (time < epoch->inStreamTimeIndex() || pages.size() != epoch->countOfPages()) return false;
        update = TMDIGUpdate::updateWithRootObject(this);
        update->setShouldAcquire(composition.descriptor.compositionState == Descriptor::acquisitionPoint);
        // Update times count from the start of the epoch, as outTimeIndex() of the epoch expects.
        update->setInTimeIndex(time - epoch->inStreamTimeIndex());
        epoch->insertObjectInUpdatesAtIndex(update, epoch->countOfUpdates());
    }
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const Composition::Page& fields = pages[index];
        uint32_t pageID = fields.pageID, version = fields.version;
        // Pages must be numbered 0, 1, 2 and so on without gaps, so a page id serves as its index
        // as well.
        if (pageID != index) return false;
        auto known = decoding_.pendingPageIDs.find(pageID);
        // A page repeated with the version already decoded is unchanged and is not decoded again.
        if (known != decoding_.pendingPageIDs.end() && known->second == version) continue;
        // A new page starts at version 0 and each change counts up by one, wrapping after 255:
        // version 7 must be followed by 8, and 255 by 0. A skipped version refuses the set.
        uint32_t expected = known == decoding_.pendingPageIDs.end() ? 0 : (known->second + 1) % 256;
        if (version != expected) return false;
        TMBRef<TMDIGPage> page = decodedPage(fields);
        if (!page) return false;
        decoding_.pendingPageIDs[pageID] = version;
        // A changed page goes into the update under its id and leaves the epoch's original page as
        // it was; pendingPages then points to the newest version.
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

TMBRef<TMDIGPage> TMDIGStream::decodedPage(const Composition::Page& fields) {
    TMBRef<TMDIGPage> page = TMDIGPage::pageWithRootObject(this);
    page->setUserOpMask(fields.userOpMask);
    // The divider and, further down, the palette must be on the page before its buttons are
    // decoded, because decodedButtonTimeline() reads both from it.
    page->setFrameRateDivider(fields.frameRateDivider);
    // For 0xFFFF the id stays at TMBNotFound32, as pageWithRootObject() left it.
    if (fields.defaultButtonID <= 0xFFFE) page->setDefaultSelectedButtonID(fields.defaultButtonID);
    // The two limits differ on purpose of the value 0xFFFE: it turns the time-out activation on
    // but names no button. A value of 0xFFFF does neither, and a smaller one does both.
    if (fields.timeoutButtonID <= 0xFFFE) page->setShouldTimeoutActivateButton(true);
    if (fields.timeoutButtonID < 0xFFFE) page->setTimeoutActivatedButtonID(fields.timeoutButtonID);
    TMBRef<TMDGraphicsTimeline> effects;
    if (!decodedPageEffects(fields.inEffects, &effects)) return {};
    page->setInEffects(effects);
    if (!decodedPageEffects(fields.outEffects, &effects)) return {};
    page->setOutEffects(effects);
    auto roll = decoding_.pendingPaletteIDs.find(fields.paletteID);
    // A page cannot be decoded without a palette, so an id not defined in this epoch refuses it.
    if (roll == decoding_.pendingPaletteIDs.end() || !roll->second->lastPalette()) return {};
    page->setPalette(roll->second->lastPalette());
    // Empty groups are left out, so a group's index on the page can be lower than its index in the
    // composition.
    for (const Composition::ButtonGroup& group : fields.buttonGroups)
        if (!group.buttons.empty() && !decodeButtonGroup(group, page)) return {};
    return page;
}

bool TMDIGStream::decodeButtonGroup(const Composition::ButtonGroup& fields, const TMBRef<TMDIGPage>& page) {
    TMBRef<TMDIGButtonGroup> group = TMDIGButtonGroup::buttonGroupWithRootObject(this);
    // Set before the group joins the page, so no change is announced on the page.
    if (fields.defaultButtonID != Composition::noButton) group->setDefaultEnabledButtonID(fields.defaultButtonID);
    page->insertObjectInButtonGroupsAtIndex(group, page->countOfButtonGroups());
    for (const Composition::Button& button : fields.buttons)
        if (!decodeButton(button, group, page)) return false;
    return true;
}

bool TMDIGStream::decodeButton(const Composition::Button& fields, const TMBRef<TMDIGButtonGroup>& group,
                               const TMBRef<TMDIGPage>& page) {
    // Button ids must be unique on the whole page, not just in their group, since the page's
    // dictionary is keyed by them.
    if (page->buttonWithID(fields.buttonID)) return false;
    TMBRef<TMDIGButton> button = TMDIGButton::buttonWithButtonID(fields.buttonID, this);
    button->setUserOpButtonNumber(fields.userOpButtonNumber);
    button->setShouldAutoActivate(fields.autoActivates);
    button->setUpButtonID(fields.upButtonID);
    button->setDownButtonID(fields.downButtonID);
    button->setLeftButtonID(fields.leftButtonID);
    button->setRightButtonID(fields.rightButtonID);
    TMBPoint origin{float(fields.xPosition), float(fields.yPosition)};
    struct State {
        uint16_t start, end;
        bool repeats;
    };
    const State states[] = {{fields.normalStartID, fields.normalEndID, fields.normalRepeats},
                            {fields.selectedStartID, fields.selectedEndID, fields.selectedRepeats},
                            {fields.activatedStartID, fields.activatedEndID, false}};
    TMBRef<TMDGraphicsTimeline> timelines[3];
    // All three timelines must decode before the button is filled further. A state without objects
    // gives an empty timeline, while a null one means that an object is not defined.
    for (int i = 0; i < 3; ++i) {
        timelines[i] = decodedButtonTimeline(states[i].start, states[i].end, origin, page);
        if (!timelines[i]) return false;
    }
    // A repeat flag counts only for an animation of more than one object.
    button->setShouldNormalRepeat(states[0].repeats && states[0].start != states[0].end);
    button->setShouldSelectedRepeat(states[1].repeats && states[1].start != states[1].end);
    button->setNormalAnimation(timelines[0]);
    button->setSelectedAnimation(timelines[1]);
    button->setActivatedAnimation(timelines[2]);
    button->setSelectedSoundID(fields.selectedSoundID);
    button->setActivatedSoundID(fields.activatedSoundID);
    std::vector<TMDCommandRef> commands;
    const std::vector<uint8_t>& bytes = fields.commandData;
    // Only whole commands are read; bytes left over at the end that do not fill one are ignored.
    for (std::size_t offset = 0; offset + TMDCommand::byteLength <= bytes.size(); offset += TMDCommand::byteLength) {
        std::string warning;
        commands.push_back(TMDCommand::commandWithBytes(std::span<const uint8_t>(bytes).subspan(offset, TMDCommand::byteLength), &warning));
    }
    button->commandSet()->setCommands(commands);
    if (fields.commandSourceRanges)
        button->setCommandSourceRanges(TMBValue(TMBValue::Array(fields.commandSourceRanges->begin(), fields.commandSourceRanges->end())));
    // The group owns the button and the page only holds it. Both entries are needed: the group
    // finds its default button in the first, while the page's lookups and the duplicate check
    // above use the second.
    group->mutableButtons()->setObject(button, TMBValue(fields.buttonID));
    page->mutableButtons()->setObject(button, TMBValue(fields.buttonID));
    return true;
}

TMBRef<TMDGraphicsFrame> TMDIGStream::lastFrameOfObject(uint32_t objectID) const {
    // An id that this epoch has not defined gives null, which callers treat as a decoding error.
    auto roll = decoding_.pendingObjectIDs.find(objectID);
    return roll == decoding_.pendingObjectIDs.end() ? TMBRef<TMDGraphicsFrame>() : roll->second->lastFrame();
}

TMBRef<TMDGraphicsTimeline> TMDIGStream::decodedButtonTimeline(uint32_t start, uint32_t end, TMBPoint origin,
                                                               const TMBRef<TMDIGPage>& page) {
    TMBRef<TMDGraphicsTimeline> timeline = TMDGraphicsTimeline::timelineWithRootObject(this);
    uint32_t divider = page->frameRateDivider();
    // Without a frame rate divider there is no animation, so only the start object is shown, for
    // one frame.
    uint32_t last = divider != 0 ? end : start;
    // No object at either end is a valid state without an image, so the timeline is returned empty
    // rather than null.
    if (start == Composition::noObject && last == Composition::noObject) return timeline;
    TMBRef<TMDGraphicsPalette> palette = page->palette();
    uint32_t duration = divider != 0 ? divider : 1;
    uint32_t time = 0;
    // The ids are walked in either direction with both ends included: start 10 and end 12 give 10,
    // 11, 12, and start 12 and end 10 give the reverse. With a divider of 2, the three cuts last
    // from 0 to 2, 2 to 4 and 4 to 6.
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
        // The cut is also entered in its frame and palette, which ties the shown place and time to
        // the pixels and colours used.
        frame->insertObjectInCutsAtIndex(cut, frame->countOfCuts());
        palette->insertObjectInCutsAtIndex(cut, palette->countOfCuts());
        if (objectID == last) break;
    }
    return timeline;
}

bool TMDIGStream::decodedPageEffects(const Composition::EffectSequence& fields, TMBRef<TMDGraphicsTimeline>* effects) {
    *effects = nullptr;
    // Nothing to show is a success with a null timeline, unlike the false returned for a bad
    // reference.
    if (fields.windows.empty() || fields.effects.empty()) return true;
    TMBRef<TMDGraphicsTimeline> timeline = TMDGraphicsTimeline::timelineWithRootObject(this);
    std::vector<TMBRef<TMDGraphicsScene>> scenes;
    // One scene is made per window, in the same order, so that the window id of an object below is
    // an index into scenes.
    for (std::size_t i = 0; i < fields.windows.size(); ++i) {
        scenes.push_back(TMDGraphicsScene::sceneWithRootObject(this));
        timeline->insertObjectInScenesAtIndex(scenes.back(), i);
    }
    for (const Composition::Effect& effect : fields.effects) {
        // Each effect names its own palette, which can differ from the palette of the page.
        auto roll = decoding_.pendingPaletteIDs.find(effect.paletteID);
        if (roll == decoding_.pendingPaletteIDs.end() || !roll->second->lastPalette()) return false;
        TMBRef<TMDGraphicsPalette> palette = roll->second->lastPalette();
        TMBRef<TMDIGStep> step = TMDIGStep::stepWithRootObject(this);
        timeline->insertObjectInStepsAtIndex(step, timeline->countOfSteps());
        // Times start at 0 again in every effect, and its objects follow one another: with a
        // duration of 3, two objects last from 0 to 3 and 3 to 6.
        uint32_t duration = effect.duration, time = 0;
        for (const TMDGraphicsCompositionObject& object : effect.compositionObjects) {
            TMBRef<TMDGraphicsFrame> frame = lastFrameOfObject(object.objectID);
            // The window id comes from the stream, so it is checked before it is used as an index.
            if (!frame || object.windowID >= scenes.size()) return false;
            TMBRef<TMDIGCut> cut = TMDIGCut::cutWithRootObject(this);
            cut->setFramePixelOrigin({float(object.xPosition), float(object.yPosition)});
            if (object.cropped && !cropCut(object, *frame, *cut)) return false;
            cut->setInTimeIndex(time);
            cut->setOutTimeIndex(time + duration);
            time += duration;
            palette->insertObjectInCutsAtIndex(cut, palette->countOfCuts());
            frame->insertObjectInCutsAtIndex(cut, frame->countOfCuts());
            step->insertObjectInCutsAtIndex(cut, step->countOfCuts());
            scenes[object.windowID]->insertObjectInCutsAtIndex(cut, scenes[object.windowID]->countOfCuts());
        }
    }
    *effects = timeline;
    return true;
}

// The crop rectangle must start inside the object; parts of it beyond the object are cut off.
bool TMDIGStream::cropCut(const TMDGraphicsCompositionObject& object, const TMDGraphicsFrame& frame, TMDIGCut& cut) {
    // The crop is measured against the size of the roll, which all frames in it share, so a frame
    // without a roll cannot be cropped.
    TMBRef<TMDGraphicsFrameRoll> roll = TMBCast<TMDGraphicsFrameRoll>(frame.frameRoll());
    if (!roll) return false;
    const TMBSize size = roll->framePixelSize();
    const uint32_t width = uint32_t(size.width), height = uint32_t(size.height);
    const uint32_t x = object.cropXPosition, y = object.cropYPosition;
    // This test also keeps the subtractions below from wrapping. For an object 100 pixels wide, a
    // crop at 80 with a width of 50 is cut to 20, while one starting at 100 is refused.
    if (x >= width || y >= height || object.cropXSize == 0 || object.cropYSize == 0) return false;
    cut.setFrameCropBounds(TMBRect::rectWithX(float(x), float(y), float(std::min<uint32_t>(object.cropXSize, width - x)),
                                              float(std::min<uint32_t>(object.cropYSize, height - y))));
    return true;
}

bool TMDIGStream::decodePalette(const TMDGraphicsSegment& segment) {
    std::optional<TMDGraphicsPaletteDefinition> definition = segment.paletteDefinitionFields();
    if (!definition) return false;
    // A reference into the map, so the roll created below is registered under its id by the
    // assignment itself.
    TMBRef<TMDGraphicsPaletteRoll>& roll = decoding_.pendingPaletteIDs[definition->paletteID];
    if (!roll) {
        roll = TMDGraphicsPaletteRoll::paletteRollWithRootObject(this);
        decoding_.pendingEpoch->insertObjectInPaletteRollsAtIndex(roll, decoding_.pendingEpoch->countOfPaletteRolls());
    }
    TMDGraphicsPaletteRoll::Addition addition = roll->addPaletteVersion(definition->version, definition->entries);
    // A version sent again is accepted, as sets may repeat a palette; every other result refuses
    // the set.
    return addition == TMDGraphicsPaletteRoll::Addition::added || addition == TMDGraphicsPaletteRoll::Addition::repeated;
}

bool TMDIGStream::decodeFrameRoll(const TMDGraphicsSegment& segment) {
    std::optional<TMDGraphicsObjectDefinition> definition = segment.objectDefinitionFields();
    // Objects do not change within an epoch: only version 0 is accepted, and an id defined twice
    // is refused below.
    if (!definition || definition->version != 0) return false;
    // The coded pixels must fit the object's size: no run past its row end, no row below its height.
    if (!TMDGraphicsRenderer::runLengthFits(definition->objectData, definition->xSize, definition->ySize)) return false;
    uint32_t objectID = definition->objectID;
    if (decoding_.pendingObjectIDs.count(objectID)) return false;
    TMBSize size{float(definition->xSize), float(definition->ySize)};
    TMBRef<TMDGraphicsFrameRoll> roll = TMDGraphicsFrameRoll::frameRollWithPixelSize(size, this);
    decoding_.pendingEpoch->insertObjectInFrameRollsAtIndex(roll, decoding_.pendingEpoch->countOfFrameRolls());
    decoding_.pendingObjectIDs[objectID] = roll;
    TMBRef<TMDGraphicsFrame> frame = TMDGraphicsFrame::frameWithRootObject(this);
    frame->setPixelData(definition->objectData);
    // The roll holds this single frame, which lastFrameOfObject() then returns for the object's
    // id.
    roll->insertObjectInFramesAtIndex(frame, 0);
    return true;
}
