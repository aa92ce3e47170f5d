/*
 * Builds the epochs of a subtitle stream from its display sets, taken in stream order.
 * streamWithDisplaySet creates the stream from the first set, appendDisplaySet feeds it the later
 * ones, and an empty set marks the end. A set is split by segment kind, checked against the
 * composition sequence, and then adds windows, object versions, palettes and finally a step with
 * its cuts to the pending epoch. Finished epochs wait in decoding_ and enter the stream's list
 * when the end comes; a failed set clears that state, so the waiting epochs are lost.
 */
#include "TMDPGStream.h"

#include <algorithm>

#include "TMBShared.h"
#include "TMDGraphicsRenderer.h"
#include "TMDObjectsStrings.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPGStream)

using Segment = TMDGraphicsSegment;

namespace {

using Descriptor = TMDGraphicsCompositionDescriptor;

template <class... Args>
bool fail(std::string* problem, TMDObjectsMessage::Key message, const Args&... arguments) {
    *problem = TMDObjectsStrings::table().format(message, arguments...);
    return false;
}

}  // namespace

TMBRef<TMDPGStream> TMDPGStream::streamWithRootObject(const TMBTransactionObject* rootObject) {
    return streamWithPid<TMDPGStream>(streamPid, rootObject);
}

// Takes the video size and frame rate code from the first set's composition, which has to be the
// set's first segment. The size must be stored before the set is decoded, because decodeScenes
// tests the windows against it.
TMBRef<TMDPGStream> TMDPGStream::streamWithDisplaySet(const DisplaySet& displaySet, const TMBTransactionObject* rootObject,
                                                      TMBErrorRef* error) {
    std::optional<TMDPresentationComposition> composition;
    if (!displaySet.empty() && displaySet.front()->segmentType() == Segment::presentationComposition)
        composition = displaySet.front()->presentationCompositionFields();
    if (!composition) {
        TMBShared::returnError(error, TMDObjectsStrings::text(TMDObjectsMessage::firstDisplaySetUndecodable));
        return {};
    }
    const Descriptor& descriptor = composition->descriptor;
    TMBRef<TMDPGStream> stream = streamWithRootObject(rootObject);
    stream->setShouldContinue(descriptor.compositionState == Descriptor::epochContinue);
    stream->setVideoPixelWidth(descriptor.videoXSize);
    stream->setVideoPixelHeight(descriptor.videoYSize);
    stream->setVideoFrameRateCode(descriptor.videoFrameRate);
    // addDisplaySet refuses to work unless this is set, so it has to come before the first append.
    stream->decoding_.pendingDecoding = true;
    if (!stream->appendDisplaySet(displaySet, error)) return {};
    return stream;
}

// Counts the set before decoding it, so the message carries the failing set's own number. A
// failure also drops the epochs gathered so far.
bool TMDPGStream::appendDisplaySet(const DisplaySet& displaySet, TMBErrorRef* error) {
    uint64_t number = ++decoding_.displaySetCount;
    std::string problem;
    if (addDisplaySet(displaySet, &problem)) return true;
    clearDecodingState();
    return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::invalidPGDisplaySet, number, problem));
}

void TMDPGStream::clearDecodingState() {
    // The count outlives the reset so that later messages go on numbering the sets without a
    // break.
    uint64_t count = decoding_.displaySetCount;
    decoding_ = DecodingState();
    decoding_.displaySetCount = count;
}

bool TMDPGStream::addDisplaySet(const DisplaySet& displaySet, std::string* problem) {
    if (!decoding_.pendingDecoding) return fail(problem, TMDObjectsMessage::pgDecodingStopped);
    if (displaySet.empty()) {
        endPendingEpoch(std::nullopt);
        // Epochs are appended in the order they ended, which is stream order; this is the one
        // place where they enter the stream.
        for (const TMBRef<TMDPGEpoch>& epoch : decoding_.pendingEpochs) insertObjectInEpochsAtIndex(epoch, countOfEpochs());
        clearDecodingState();
        return true;
    }
    SetParts parts;
    if (!splitDisplaySet(displaySet, &parts, problem)) return false;
    bool isNewEpoch = parts.composition.descriptor.startsEpoch();
    if (!isNewEpoch && !decoding_.pendingEpoch) return true;  // the stream began inside an epoch: nothing to build on
    bool isRepeat = false;
    // The check comes before startEpoch, which would end the epoch whose last composition time is
    // compared.
    if (!checkCompositionSequence(parts, isNewEpoch, &isRepeat, problem)) return false;
    uint32_t time = frameIndexForTimeStamp(parts.pts);
    if (isNewEpoch) {
        startEpoch(time);
        for (const TMDGraphicsWindowDefinition& definition : parts.windowDefinitions)
            if (!decodeScenes(definition, problem)) return false;
    } else {
        for (const TMDGraphicsWindowDefinition& definition : parts.windowDefinitions)
            if (!checkWindows(definition, problem)) return false;
    }
    if (parts.composition.paletteUpdated && !parts.objectDefinitions.empty()) return fail(problem, TMDObjectsMessage::paletteUpdateDefinesObjects);
    // Objects and palettes come before the step, because a composition may show versions defined
    // in its own set.
    for (const TMDGraphicsObjectDefinition& definition : parts.objectDefinitions)
        if (!decodeFrameRoll(definition, problem)) return false;
    for (const TMDGraphicsPaletteDefinition& definition : parts.paletteDefinitions)
        if (!decodePalette(definition, problem)) return false;
    // A repeated composition has had its definitions checked above but adds no step, and the cuts
    // on screen run on.
    if (isRepeat) return true;
    decoding_.lastCompositionNumber = parts.composition.descriptor.compositionNumber;
    decoding_.lastCompositionTime = time;
    // Step times count from the start of the epoch: a composition at frame 148 in an epoch that
    // starts at 100 gets time 48.
    return decodeStep(parts.composition, time - decoding_.pendingEpoch->inStreamTimeIndex(), problem);
}

// Makes two passes: the first checks the segment kinds and the number of compositions before
// anything is decoded, the second sorts the decoded fields into parts. Segment numbers in the
// messages start at 1.
bool TMDPGStream::splitDisplaySet(const DisplaySet& displaySet, SetParts* parts, std::string* problem) {
    std::size_t compositions = 0;
    for (std::size_t i = 0; i < displaySet.size(); ++i) {
        uint32_t type = displaySet[i]->segmentType();
        if (type == Segment::presentationComposition) ++compositions;
        if (type < Segment::paletteDefinition || type > Segment::presentationComposition)
            return fail(problem, TMDObjectsMessage::segmentKindNotInPG, i + 1, Segment::kindName(type));
    }
    if (compositions != 1) return fail(problem, TMDObjectsMessage::compositionCountNotOne, compositions);
    for (std::size_t i = 0; i < displaySet.size(); ++i) {
        const TMDGraphicsSegment& segment = *displaySet[i];
        std::optional<TMDGraphicsSegmentFields> fields = segment.segmentFields();
        if (!fields) return fail(problem, TMDObjectsMessage::undecodableSegment, i + 1, Segment::kindName(segment.segmentType()));
        if (auto* composition = std::get_if<TMDPresentationComposition>(&*fields)) {
            parts->composition = std::move(*composition);
            // The composition's time stamp stands for the whole set.
            parts->pts = segment.pts();
        } else if (auto* windows = std::get_if<TMDGraphicsWindowDefinition>(&*fields)) {
            parts->windowDefinitions.push_back(std::move(*windows));
        } else if (auto* object = std::get_if<TMDGraphicsObjectDefinition>(&*fields)) {
            parts->objectDefinitions.push_back(std::move(*object));
        } else {
            parts->paletteDefinitions.push_back(std::get<TMDGraphicsPaletteDefinition>(std::move(*fields)));
        }
    }
    return true;
}

// Within an epoch each composition number is the previous one plus 1 (modulo 2^16) or, for a set
// that repeats the composition on screen, the previous one; compositions never go back in time.
bool TMDPGStream::checkCompositionSequence(const SetParts& parts, bool isNewEpoch, bool* isRepeat, std::string* problem) const {
    uint32_t number = parts.composition.descriptor.compositionNumber;
    uint32_t time = frameIndexForTimeStamp(parts.pts);
    if (!isNewEpoch) {
        // After composition 7, number 7 is a repeat, 8 is the next and 9 an error; after 0xFFFF
        // the next is 0. A new epoch may start with any number.
        uint32_t last = decoding_.lastCompositionNumber;
        *isRepeat = number == last;
        if (!*isRepeat && number != ((last + 1) & 0xFFFF)) return fail(problem, TMDObjectsMessage::compositionNumberOutOfSequence, number, last);
    }
    // A repeat is exempt from the time test, and two compositions at the same frame are accepted.
    if (decoding_.pendingEpoch && !*isRepeat && time < decoding_.lastCompositionTime)
        return fail(problem, TMDObjectsMessage::compositionTimeGoesBack, time, decoding_.lastCompositionTime);
    return true;
}

void TMDPGStream::startEpoch(uint32_t time) {
    // The new epoch's start is the old one's end. Object, palette and window IDs have meaning
    // within one epoch, so the three maps are emptied as well.
    endPendingEpoch(time);
    decoding_.pendingObjectIDs.clear();
    decoding_.pendingPaletteIDs.clear();
    decoding_.pendingWindowIDs.clear();
    decoding_.pendingEpoch = TMDPGEpoch::epochWithRootObject(this);
    decoding_.pendingEpoch->setInStreamTimeIndex(time);
}

// Ends the cuts still on screen at `endTime` (a frame index within the stream; none at the end of
// the stream, where they stay open) and keeps the epoch when it shows anything.
void TMDPGStream::endPendingEpoch(std::optional<uint32_t> endTime) {
    TMBRef<TMDPGEpoch> epoch = decoding_.pendingEpoch;
    if (!epoch) return;
    // Out times are relative to the epoch: one that starts at 100 and is replaced at 250 closes
    // its cuts at 150.
    if (endTime)
        for (const TMBRef<TMDPGCut>& cut : decoding_.openCuts) cut->setOutTimeIndex(*endTime - epoch->inStreamTimeIndex());
    decoding_.openCuts.clear();
    if (epoch->inTimeIndex() < epoch->outTimeIndex()) decoding_.pendingEpochs.push_back(epoch);
    decoding_.pendingEpoch = nullptr;
}

// Makes one scene per window and files it under the window's ID, where decodeCut looks it up. The
// limit also counts scenes from earlier window definitions of the same set.
bool TMDPGStream::decodeScenes(const TMDGraphicsWindowDefinition& definition, std::string* problem) {
    TMBRef<TMDPGEpoch> epoch = decoding_.pendingEpoch;
    const std::vector<TMDGraphicsWindow>& windows = definition.windows;
    std::size_t total = epoch->countOfScenes() + windows.size();
    if (total > epoch->maximumSceneCount()) return fail(problem, TMDObjectsMessage::tooManyWindows, total, epoch->maximumSceneCount());
    // With 64-bit values x + width can't wrap, so a huge position can't pass as a small one.
    uint64_t videoWidth = videoPixelWidth(), videoHeight = videoPixelHeight();
    for (const TMDGraphicsWindow& window : windows) {
        uint32_t windowID = window.windowID;
        uint64_t x = window.xPosition, y = window.yPosition, width = window.xSize, height = window.ySize;
        if (decoding_.pendingWindowIDs.count(windowID)) return fail(problem, TMDObjectsMessage::windowDefinedTwice, windowID);
        if (width == 0 || height == 0 || x + width > videoWidth || y + height > videoHeight)
            return fail(problem, TMDObjectsMessage::windowOutsideVideo, windowID, x, y, width, height, videoWidth, videoHeight);
        TMBRef<TMDGraphicsScene> scene = TMDGraphicsScene::sceneWithRootObject(this);
        epoch->insertObjectInScenesAtIndex(scene, epoch->countOfScenes());
        decoding_.pendingWindowIDs[windowID] = scene;
    }
    return true;
}

// Later sets of an epoch may name its windows again but can't add new ones.
bool TMDPGStream::checkWindows(const TMDGraphicsWindowDefinition& definition, std::string* problem) const {
    for (const TMDGraphicsWindow& window : definition.windows) {
        if (!decoding_.pendingWindowIDs.count(window.windowID)) return fail(problem, TMDObjectsMessage::windowNotDefinedAtEpochStart, window.windowID);
    }
    return true;
}

// An object's first version in the epoch is 0 and every later one the next (modulo 256); the
// current version again is a repeat. Its size stays and its coded pixels must fit it.
bool TMDPGStream::decodeFrameRoll(const TMDGraphicsObjectDefinition& definition, std::string* problem) {
    TMBRef<TMDPGEpoch> epoch = decoding_.pendingEpoch;
    uint32_t objectID = definition.objectID, version = definition.version;
    uint32_t width = definition.xSize, height = definition.ySize;
    // Tested before the lookup, so an object with unusable pixels enters neither the map nor the
    // epoch.
    if (!TMDGraphicsRenderer::runLengthFits(definition.objectData, width, height))
        return fail(problem, TMDObjectsMessage::objectPixelsDoNotFit, objectID, width, height);
    // operator[] creates an empty entry for a new ID and roll refers to that entry, so assigning
    // it registers the object. At the limit the entry is erased again, and roll must not be used
    // after that.
    TMBRef<TMDGraphicsFrameRoll>& roll = decoding_.pendingObjectIDs[objectID];
    if (!roll) {
        if (epoch->countOfFrameRolls() >= epoch->maximumFrameRollCount()) {
            decoding_.pendingObjectIDs.erase(objectID);
            return fail(problem, TMDObjectsMessage::tooManyObjects, epoch->maximumFrameRollCount());
        }
        roll = TMDGraphicsFrameRoll::frameRollWithPixelSize(TMBSize{float(width), float(height)}, this);
        epoch->insertObjectInFrameRollsAtIndex(roll, epoch->countOfFrameRolls());
    }
    TMBSize size = roll->framePixelSize();
    if (uint32_t(size.width) != width || uint32_t(size.height) != height)
        return fail(problem, TMDObjectsMessage::objectSizeChanged, objectID, uint32_t(size.width), uint32_t(size.height), width, height);
    uint32_t count = uint32_t(roll->countOfFrames());
    // The version wraps at 256 but the frame count doesn't, so the count's upper bits are added
    // back. With 3 frames, version 2 is a repeat, 3 is new and 4 is an error; with 256 frames,
    // version 0 becomes 256 and is new.
    uint32_t extended = version + (count & ~0xFFu);
    if (count > 0 && extended == count - 1) return true;
    if (extended != count) return fail(problem, TMDObjectsMessage::objectVersionOutOfSequence, objectID, version, count & 0xFFu);
    TMBRef<TMDGraphicsFrame> frame = TMDGraphicsFrame::frameWithRootObject(this);
    frame->setPixelData(definition.objectData);
    roll->insertObjectInFramesAtIndex(frame, count);
    return true;
}

// Registers a palette the way decodeFrameRoll registers an object, with the same erase at the
// limit; the version order and the entry IDs are judged by the roll itself.
bool TMDPGStream::decodePalette(const TMDGraphicsPaletteDefinition& definition, std::string* problem) {
    TMBRef<TMDPGEpoch> epoch = decoding_.pendingEpoch;
    uint32_t paletteID = definition.paletteID, version = definition.version;
    TMBRef<TMDGraphicsPaletteRoll>& roll = decoding_.pendingPaletteIDs[paletteID];
    if (!roll) {
        if (epoch->countOfPaletteRolls() >= epoch->maximumPaletteRollCount()) {
            decoding_.pendingPaletteIDs.erase(paletteID);
            return fail(problem, TMDObjectsMessage::tooManyPalettes, epoch->maximumPaletteRollCount());
        }
        roll = TMDGraphicsPaletteRoll::paletteRollWithRootObject(this);
        epoch->insertObjectInPaletteRollsAtIndex(roll, epoch->countOfPaletteRolls());
    }
    uint32_t expected = 0;
    switch (roll->addPaletteVersion(version, definition.entries, &expected)) {
        case TMDGraphicsPaletteRoll::Addition::added:
        case TMDGraphicsPaletteRoll::Addition::repeated: return true;
        case TMDGraphicsPaletteRoll::Addition::versionOutOfSequence: return fail(problem, TMDObjectsMessage::paletteVersionOutOfSequence, paletteID, version, expected);
        case TMDGraphicsPaletteRoll::Addition::invalidEntryID: return fail(problem, TMDObjectsMessage::paletteEntryOutOfRange, paletteID);
    }
    return false;
}

// A composition ends the cuts on screen at its time; when it shows objects it becomes a step of the
// epoch with one open cut per object.
bool TMDPGStream::decodeStep(const TMDPresentationComposition& composition, uint32_t time, std::string* problem) {
    TMBRef<TMDPGEpoch> epoch = decoding_.pendingEpoch;
    // The old cuts end at the same frame index at which the new ones begin, so no gap is left
    // between them.
    for (const TMBRef<TMDPGCut>& cut : decoding_.openCuts) cut->setOutTimeIndex(time);
    decoding_.openCuts.clear();
    const std::vector<TMDGraphicsCompositionObject>& objects = composition.compositionObjects;
    // A composition without objects clears the screen and makes no step.
    if (objects.empty()) return true;
    TMBRef<TMDPGStep> step = TMDPGStep::stepWithRootObject(this);
    if (objects.size() > step->maximumCutCount()) return fail(problem, TMDObjectsMessage::tooManyObjectsShown, objects.size(), step->maximumCutCount());
    uint32_t paletteID = composition.paletteID;
    auto roll = decoding_.pendingPaletteIDs.find(paletteID);
    // The cuts are tied to the newest palette version at this point, which may come from this very
    // set.
    TMBRef<TMDGraphicsPalette> palette = roll == decoding_.pendingPaletteIDs.end() ? nullptr : roll->second->lastPalette();
    if (!palette) return fail(problem, TMDObjectsMessage::undefinedPalette, paletteID);
    step->setShouldAcquire(composition.descriptor.compositionState == Descriptor::acquisitionPoint);
    // The step joins the epoch before its cuts are decoded; if a cut fails, appendDisplaySet drops
    // the pending epoch along with it.
    epoch->insertObjectInStepsAtIndex(step, epoch->countOfSteps());
    for (const TMDGraphicsCompositionObject& object : objects)
        if (!decodeCut(object, step, palette, time, problem)) return false;
    return true;
}

// The crop rectangle must start inside the object; parts of it beyond the object are cut off.
bool TMDPGStream::decodeCut(const TMDGraphicsCompositionObject& object, const TMBRef<TMDPGStep>& step,
                            const TMBRef<TMDGraphicsPalette>& palette, uint32_t time, std::string* problem) {
    uint32_t objectID = object.objectID, windowID = object.windowID;
    // find is used instead of operator[], so an unknown ID is reported without leaving an empty
    // entry in the map.
    auto roll = decoding_.pendingObjectIDs.find(objectID);
    TMBRef<TMDGraphicsFrame> frame = roll == decoding_.pendingObjectIDs.end() ? nullptr : roll->second->lastFrame();
    if (!frame) return fail(problem, TMDObjectsMessage::undefinedObjectShown, objectID);
    auto scene = decoding_.pendingWindowIDs.find(windowID);
    if (scene == decoding_.pendingWindowIDs.end()) return fail(problem, TMDObjectsMessage::undefinedWindow, objectID, windowID);
    TMBRef<TMDPGCut> cut = TMDPGCut::cutWithRootObject(this);
    if (object.cropped) {
        TMBSize size = roll->second->framePixelSize();
        uint32_t width = uint32_t(size.width), height = uint32_t(size.height);
        uint32_t x = object.cropXPosition, y = object.cropYPosition, cropWidth = object.cropXSize, cropHeight = object.cropYSize;
        // The subtractions below rely on x < width and y < height; they would wrap in unsigned
        // arithmetic otherwise.
        if (x >= width || y >= height || cropWidth == 0 || cropHeight == 0)
            return fail(problem, TMDObjectsMessage::cropOutsideObject, x, y, cropWidth, cropHeight, objectID, width, height);
        // An object 100 pixels wide with a crop of 40 from x 80 keeps min(40, 100 - 80) = 20.
        cut->setFrameCropBounds(TMBRect::rectWithX(float(x), float(y), float(std::min(cropWidth, width - x)),
                                                   float(std::min(cropHeight, height - y))));
    }
    cut->setFramePixelOrigin({float(object.xPosition), float(object.yPosition)});
    cut->setShouldForceDisplay(object.forcedOn);
    cut->setInTimeIndex(time);
    // Marks the cut as open; the next composition that isn't a repeat, or the next epoch, sets the
    // real frame index.
    cut->setOutTimeIndex(TMBNotFound32);
    // The same cut is entered in four lists, so it can be reached from its step, its window's
    // scene, the object version it shows and its palette.
    step->insertObjectInCutsAtIndex(cut, step->countOfCuts());
    scene->second->insertObjectInCutsAtIndex(cut, scene->second->countOfCuts());
    frame->insertObjectInCutsAtIndex(cut, frame->countOfCuts());
    palette->insertObjectInCutsAtIndex(cut, palette->countOfCuts());
    // Through openCuts, decodeStep and endPendingEpoch find the cuts they have to close.
    decoding_.openCuts.push_back(cut);
    return true;
}
