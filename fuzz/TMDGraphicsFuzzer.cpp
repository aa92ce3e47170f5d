// Fuzzes the graphics segment and display set decoders: the input is read as bare segments (code,
// 16-bit length, data), each also carried through a PES packet; fragments are reassembled, every
// segment's fields are decoded and written back (directly and through their dictionary), display sets (closed by end segments, one
// second apart) go to an interactive and to a presentation graphics stream, and every button
// picture and every subtitle cut of the results is rendered. No outside byte may reach a
// programming-error failure, and the checks below must hold for any input.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "TMBMutablePesPacket.h"
#include "TMDFuzzSupport.h"
#include "TMDGraphicsRenderer.h"
#include "TMDGraphicsSegmentLayout.h"
#include "TMDIGStream.h"
#include "TMDMutableGraphicsSegment.h"
#include "TMDPGStream.h"

namespace {

// The segment through a PES packet must equal the segment read from bare bytes.
void checkPesPath(std::span<const uint8_t> bytes, const TMDGraphicsSegment* bare) {
    TMBRef<TMBMutablePesPacket> packet =
        TMBMutablePesPacket::packetWithPayloadData(bytes, TMBPesPacket::privateStream1ID, 0x1400, true, true, true);
    if (!packet) return;
    TMBRef<TMDGraphicsSegment> segment = TMDGraphicsSegment::segmentFromPesPacket(*packet);
    check(bool(segment) == (bare != nullptr));
}

// Decoded fields can be written back; what they write reads back into the same data, and their
// dictionary writes that data too.
void checkFields(const TMDGraphicsSegment& segment) {
    std::optional<TMDGraphicsSegmentFields> fields = segment.segmentFields();
    if (!fields) return;
    TMBRef<TMDMutableGraphicsSegment> written = TMDMutableGraphicsSegment::segment();
    check(written->setSegmentFields(*fields));
    check(written->segmentType() == segment.segmentType());
    std::optional<TMDGraphicsSegmentFields> reread = written->segmentFields();
    check(reread.has_value());
    std::vector<uint8_t> again;
    check(TMDGraphicsSegmentLayout::encode(*reread, &again) && std::ranges::equal(again, written->segmentData()));
    TMBRef<TMDMutableGraphicsSegment> fromDictionary = TMDMutableGraphicsSegment::segment();
    check(fromDictionary->encodeSegmentDataFromDictionary(segment.segmentPlist()));
    check(std::ranges::equal(fromDictionary->segmentData(), written->segmentData()));
}

// The one picture every render of the run draws into: an object of up to 4096 × 4096 pixels then
// costs filling its pixels, not fresh memory pages at every render.
TMDGraphicsRenderer::Picture& reusedPicture() {
    static TMDGraphicsRenderer::Picture picture;
    return picture;
}

void renderButtons(const TMDIGStream& stream) {
    for (std::size_t e = 0; e < stream.countOfEpochs(); ++e) {
        TMBRef<TMDIGEpoch> epoch = stream.igEpochAtIndex(e);
        (void)epoch->outTimeIndex();
        for (std::size_t p = 0; p < epoch->countOfPages(); ++p)
            for (const TMBRef<TMDIGButton>& button : epoch->objectInPagesAtIndex(p)->buttonsByID())
                for (auto state : {TMDGraphicsRenderer::ButtonState::normal, TMDGraphicsRenderer::ButtonState::selected,
                                   TMDGraphicsRenderer::ButtonState::activated}) {
                    TMBRef<TMDGraphicsCut> cut = TMDGraphicsRenderer::firstCutOfButton(*button, state);
                    TMDGraphicsRenderer::Picture& picture = reusedPicture();
                    if (cut && TMDGraphicsRenderer::renderCut(*cut, &picture))
                        check(picture.pixels.size() == std::size_t(picture.width) * picture.height);
                }
    }
}

void renderCuts(const TMDPGStream& stream) {
    (void)stream.streamTimeLength();
    for (std::size_t e = 0; e < stream.countOfEpochs(); ++e) {
        TMBRef<TMDPGEpoch> epoch = stream.pgEpochAtIndex(e);
        check(epoch->inTimeIndex() < epoch->outTimeIndex());
        for (std::size_t s = 0; s < epoch->countOfScenes(); ++s) (void)epoch->objectInScenesAtIndex(s)->sceneBounds();
        for (std::size_t s = 0; s < epoch->countOfSteps(); ++s) {
            TMBRef<TMDGraphicsStep> step = epoch->objectInStepsAtIndex(s);
            check(step->countOfCuts() <= step->maximumCutCount());
            for (std::size_t c = 0; c < step->countOfCuts(); ++c) {
                TMBRef<TMDGraphicsCut> cut = step->objectInCutsAtIndex(c);
                TMBSize size = TMBCast<TMDGraphicsFrameRoll>(cut->graphicsFrame()->frameRoll())->framePixelSize();
                TMBRect crop = cut->frameCropBounds();
                check(crop.origin.x + crop.size.width <= size.width && crop.origin.y + crop.size.height <= size.height);
                TMDGraphicsRenderer::Picture& picture = reusedPicture();
                check(TMDGraphicsRenderer::renderCut(*cut, &picture));
                check(picture.pixels.size() == std::size_t(picture.width) * picture.height);
            }
        }
    }
}

// Feeds display sets to one kind of stream, created from the first set; after a refused set the
// stream is dropped.
template <class Stream>
struct StreamFeed {
    TMBRef<Stream> stream;
    bool failed = false;
    void add(const TMDGraphicsStream::DisplaySet& displaySet, const TMBTransactionObject* root) {
        if (failed) return;
        if (!stream) {
            stream = Stream::streamWithDisplaySet(displaySet, root);
            failed = !stream;
        } else {
            failed = !stream->appendDisplaySet(displaySet);
        }
    }
    Stream* finished() { return stream && !failed && stream->appendDisplaySet({}) ? stream.get() : nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TMDFuzzRoot* root = beginFuzzInput();
    TMDGraphicsStream::DisplaySet displaySet;
    StreamFeed<TMDIGStream> menus;
    StreamFeed<TMDPGStream> subtitles;
    uint64_t pts = 0;
    for (std::size_t offset = 0; offset + 3 <= size && !(menus.failed && subtitles.failed);) {
        std::size_t length = 3 + (std::size_t(data[offset + 1]) << 8 | data[offset + 2]);
        if (offset + length > size) break;
        std::span<const uint8_t> bytes(data + offset, length);
        offset += length;
        TMDGraphicsSegmentRef segment;
        if (!displaySet.empty() && !displaySet.back()->isComplete()) {
            if (!displaySet.back()->appendSegmentBytes(bytes, {})) break;
            segment = displaySet.back();
        } else {
            segment = TMDGraphicsSegment::segmentFromSegmentBytes(bytes, pts, pts, {});
            checkPesPath(bytes, segment.get());
            if (!segment) break;
            if (segment->segmentType() != TMDGraphicsSegment::endOfDisplaySet) displaySet.push_back(segment);
        }
        if (!segment->isComplete()) continue;
        checkFields(*segment);
        if (segment->segmentType() != TMDGraphicsSegment::endOfDisplaySet) continue;
        menus.add(displaySet, root);
        subtitles.add(displaySet, root);
        displaySet.clear();
        pts += 90000;
    }
    if (TMDIGStream* stream = menus.finished()) renderButtons(*stream);
    if (TMDPGStream* stream = subtitles.finished()) renderCuts(*stream);
    root->cancelTransaction();
    return 0;
}
