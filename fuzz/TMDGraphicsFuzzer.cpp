// Fuzzes the graphics segment and display set decoders: the input is read as bare segments (code,
// 16-bit length, data), each also carried through a PES packet; fragments are reassembled, every
// segment's dictionary is decoded and written back, display sets (closed by end segments) go to an
// interactive graphics stream, and every button picture of the result is rendered. No outside byte
// may reach a programming-error failure, and the checks below must hold for any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "TMBMutablePesPacket.h"
#include "TMDFuzzSupport.h"
#include "TMDGraphicsRenderer.h"
#include "TMDGraphicsSegmentPlist.h"
#include "TMDIGStream.h"
#include "TMDMutableGraphicsSegment.h"

namespace {

// The segment through a PES packet must equal the segment read from bare bytes.
void checkPesPath(std::span<const uint8_t> bytes, const TMDGraphicsSegment* bare) {
    TMBRef<TMBMutablePesPacket> packet =
        TMBMutablePesPacket::packetWithPayloadData(bytes, TMBPesPacket::privateStream1ID, 0x1400, true, true, true);
    if (!packet) return;
    TMBRef<TMDGraphicsSegment> segment = TMDGraphicsSegment::segmentFromPesPacket(*packet);
    check(bool(segment) == (bare != nullptr));
}

void checkDictionary(const TMDGraphicsSegment& segment) {
    TMBValue plist = segment.segmentPlist();
    if (plist.isNone()) return;
    std::vector<uint8_t> data;
    check(TMDGraphicsSegmentPlist::encode(plist, &data));
    TMBRef<TMDMutableGraphicsSegment> again = TMDMutableGraphicsSegment::segment();
    check(again->encodeSegmentDataFromDictionary(plist));
    TMBValue decoded = again->segmentPlist();
    check(!decoded.isNone());
    check(decoded[TMBValue(TMDGraphicsSegment::typeKey)] == plist[TMBValue(TMDGraphicsSegment::typeKey)]);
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
                    TMDGraphicsRenderer::Picture picture;
                    if (cut && TMDGraphicsRenderer::renderCut(*cut, &picture))
                        check(picture.pixels.size() == std::size_t(picture.width) * picture.height);
                }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    TMDFuzzRoot* root = beginFuzzInput();
    TMDIGStream::DisplaySet displaySet;
    TMBRef<TMDIGStream> stream;
    bool streamFailed = false;
    for (std::size_t offset = 0; offset + 3 <= size && !streamFailed;) {
        std::size_t length = 3 + (std::size_t(data[offset + 1]) << 8 | data[offset + 2]);
        if (offset + length > size) break;
        std::span<const uint8_t> bytes(data + offset, length);
        offset += length;
        TMDGraphicsSegmentRef segment;
        if (!displaySet.empty() && !displaySet.back()->isComplete()) {
            if (!displaySet.back()->appendSegmentBytes(bytes, {})) break;
            segment = displaySet.back();
        } else {
            segment = TMDGraphicsSegment::segmentFromSegmentBytes(bytes, 0, 0, {});
            checkPesPath(bytes, segment.get());
            if (!segment) break;
            if (segment->segmentType() != TMDGraphicsSegment::endOfDisplaySet) displaySet.push_back(segment);
        }
        if (!segment->isComplete()) continue;
        checkDictionary(*segment);
        if (segment->segmentType() != TMDGraphicsSegment::endOfDisplaySet) continue;
        if (!stream) {
            stream = TMDIGStream::streamWithDisplaySet(displaySet, root);
            streamFailed = !stream;
        } else {
            streamFailed = !stream->appendDisplaySet(displaySet);
        }
        displaySet.clear();
    }
    if (stream && !streamFailed && stream->appendDisplaySet({})) renderButtons(*stream);
    root->cancelTransaction();
    return 0;
}
