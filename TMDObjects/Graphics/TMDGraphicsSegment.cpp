/*
 * Builds a graphics segment from one or more fragments, gives access to its bytes and fields, and
 * cuts it into PES packets again. The packet and bare-byte entry points both lead to
 * startWithSegmentBytes for the first fragment and continueWithSegmentBytes for later ones, which
 * gather bytes in data_ and their stream positions in packetSourceRanges_. For types that can be
 * split, finishFragments checks the total length before the segment counts as complete. A packet
 * producer carries the split sizes and the data version in its context, and packetAtIndex refuses
 * it once the data has changed.
 */
#include "TMDGraphicsSegment.h"

#include <algorithm>
#include <atomic>

#include "TMBFailure.h"
#include "TMBFormat.h"
#include "TMBMutablePesPacket.h"
#include "TMBShared.h"
#include "TMDGraphicsSegmentLayout.h"
#include "TMDObject.h"
#include "TMDObjectsStrings.h"

namespace {

// One counter serves the segments of the whole process, so two segments do not share a version
// either. The first value is 1, which leaves 0 for a segment without data. Relaxed order is enough
// because just the number must be unique; no other memory is published through it.
uint64_t nextSegmentDataVersion() {
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool fail(TMBErrorRef* error, const std::string& reason) {
    return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::invalidGraphicsSegment, reason));
}

// The smallest data length of each type (index = type).
constexpr std::size_t minimumDataLength[] = {0, 0, 2, 7, 1, 11, 12};

// Appends to `out` the part of `ranges` (covering consecutive bytes) that holds `length` bytes from
// byte `start`; false when the ranges do not reach that far.
bool appendRangeWindow(const std::vector<TMBRange64>& ranges, uint64_t start, uint64_t length,
                       std::vector<TMBRange64>& out) {
    // `position` is the offset of the current range's first byte within the joined bytes. With
    // ranges {100, 10} and {200, 10}, start 8 and length 5, the first range gives {108, 2} and the
    // second {200, 3}.
    uint64_t position = 0;
    for (const TMBRange64& range : ranges) {
        if (length == 0) break;
        uint64_t rangeEnd = position + range.length;
        if (rangeEnd > start) {
            uint64_t skip = start > position ? start - position : 0;
            uint64_t take = std::min(range.length - skip, length);
            // Joins adjoining pieces, including one left in `out` by an earlier call, so fragments
            // that follow each other directly in the stream share one range.
            if (!out.empty() && out.back().end() == range.location + skip)
                out.back().length += take;
            else
                out.push_back({range.location + skip, take});
            // After a piece is taken, `start` is at the end of this range, so the next one is used
            // from its first byte.
            start += take;
            length -= take;
        }
        position = rangeEnd;
    }
    // On false, `out` may already hold part of the window; callers clear it.
    return length == 0;
}

// The ranges of a complete PES packet's payload.
std::vector<TMBRange64> payloadSourceRanges(const TMBPesPacket& packet) {
    std::vector<TMBRange64> ranges;
    if (packet.packetSourceRanges().empty()) return ranges;
    if (!appendRangeWindow(packet.packetSourceRanges(), packet.payloadByteOffset(), packet.payloadByteLength(), ranges))
        ranges.clear();
    return ranges;
}

// These two types have a sequence descriptor byte in their data. Other types must fit a single
// packet and are complete after their first bytes.
bool isFragmentable(uint32_t segmentType) {
    return segmentType == TMDGraphicsSegment::objectDefinition || segmentType == TMDGraphicsSegment::interactiveComposition;
}

}  // namespace

uint32_t TMDGraphicsSegment::segmentTypeFromCode(uint8_t code) {
    switch (code) {
        case 0x80: return endOfDisplaySet;
        case 0x14: return paletteDefinition;
        case 0x15: return objectDefinition;
        case 0x17: return windowDefinition;
        case 0x16: return presentationComposition;
        case 0x18: return interactiveComposition;
        default: return 0;
    }
}

uint8_t TMDGraphicsSegment::codeFromSegmentType(uint32_t segmentType) {
    // Indexed by the enumeration, whose order differs from that of the codes: window definition
    // (4) is 0x17 and presentation composition (5) is 0x16. A change to the enumeration must be
    // repeated here and in minimumDataLength.
    static constexpr uint8_t codes[] = {0, 0x80, 0x14, 0x15, 0x17, 0x16, 0x18};
    return segmentType < std::size(codes) ? codes[segmentType] : 0;
}

const char* TMDGraphicsSegment::kindName(uint32_t segmentType) {
    switch (segmentType) {
        case paletteDefinition: return "palette definition";
        case objectDefinition: return "object definition";
        case windowDefinition: return "window definition";
        case presentationComposition: return "presentation composition";
        case interactiveComposition: return "interactive composition";
        default: return "end of display set segment";
    }
}

TMBRef<TMDGraphicsSegment> TMDGraphicsSegment::segmentFromPesPacket(const TMBPesPacket& packet, TMBErrorRef* error) {
    if (!packet.isComplete()) {
        fail(error, TMDObjectsStrings::text(TMDObjectsMessage::segmentLengthDisagreesWithPacket));
        return {};
    }
    // The time stamps of the first packet become those of the segment, so a PTS is required here;
    // appendPesPacket does not look at the times of later packets.
    if (!packet.ptsFlag()) {
        fail(error, TMDObjectsStrings::text(TMDObjectsMessage::segmentPacketWithoutTimeStamp));
        return {};
    }
    std::vector<TMBRange64> ranges = payloadSourceRanges(packet);
    TMBRef<TMDGraphicsSegment> segment(new TMDGraphicsSegment());
    if (!segment->startWithSegmentBytes(packet.payloadData(), packet.pts(), packet.dts(), &ranges, error)) return {};
    return segment;
}

bool TMDGraphicsSegment::appendPesPacket(const TMBPesPacket& packet, TMBErrorRef* error) {
    if (!packet.isComplete()) return fail(error, TMDObjectsStrings::text(TMDObjectsMessage::segmentLengthDisagreesWithPacket));
    std::vector<TMBRange64> ranges = payloadSourceRanges(packet);
    return continueWithSegmentBytes(packet.payloadData(), &ranges, error);
}

TMBRef<TMDGraphicsSegment> TMDGraphicsSegment::segmentFromSegmentBytes(std::span<const uint8_t> bytes, uint64_t pts,
                                                                      uint64_t dts,
                                                                      const std::vector<TMBRange64>& sourceRanges,
                                                                      TMBErrorRef* error) {
    TMBRef<TMDGraphicsSegment> segment(new TMDGraphicsSegment());
    if (!segment->startWithSegmentBytes(bytes, pts, dts, &sourceRanges, error)) return {};
    return segment;
}

bool TMDGraphicsSegment::appendSegmentBytes(std::span<const uint8_t> bytes, const std::vector<TMBRange64>& sourceRanges,
                                            TMBErrorRef* error) {
    return continueWithSegmentBytes(bytes, &sourceRanges, error);
}

// Meaningful just for the two fragmentable types: 3 for an object definition, 8 for an interactive
// composition. Callers make sure of the type first.
std::size_t TMDGraphicsSegment::sequenceDescriptorOffset() const {
    return segmentType_ == objectDefinition ? objectSequenceDescriptorOffset : compositionSequenceDescriptorOffset;
}

// Later fragments repeat the data up to and including the descriptor byte: 4 bytes for an object,
// 9 for an interactive composition.
std::size_t TMDGraphicsSegment::repeatedFragmentHeaderLength() const { return sequenceDescriptorOffset() + 1; }

// Reads code and length, checks that the bytes hold exactly one segment of a known type and
// answers the data part; `type` is set.
static bool segmentDataOf(std::span<const uint8_t> bytes, uint32_t* type, std::span<const uint8_t>* data,
                          TMBErrorRef* error) {
    if (bytes.size() < TMDGraphicsSegment::segmentHeaderByteLength)
        return fail(error, TMDObjectsStrings::text(TMDObjectsMessage::segmentLengthDisagreesWithPacket));
    *type = TMDGraphicsSegment::segmentTypeFromCode(bytes[0]);
    if (*type == 0) return fail(error, TMDObjectsStrings::table().format(TMDObjectsMessage::unknownSegmentCode, bytes[0]));
    // The length is big-endian and leaves out the 3 header bytes: 0x01 0x02 means 258 data bytes,
    // so 261 in total. Surplus bytes are refused as well as missing ones.
    std::size_t length = (std::size_t(bytes[1]) << 8) | bytes[2];
    if (bytes.size() != TMDGraphicsSegment::segmentHeaderByteLength + length)
        return fail(error, TMDObjectsStrings::text(TMDObjectsMessage::segmentLengthDisagreesWithPacket));
    *data = bytes.subspan(TMDGraphicsSegment::segmentHeaderByteLength);
    return true;
}

bool TMDGraphicsSegment::startWithSegmentBytes(std::span<const uint8_t> bytes, uint64_t pts, uint64_t dts,
                                               const std::vector<TMBRange64>* sourceRanges, TMBErrorRef* error) {
    std::span<const uint8_t> data;
    if (!segmentDataOf(bytes, &segmentType_, &data, error)) return false;
    std::size_t minimum = minimumDataLength[segmentType_];
    // The minimum also keeps later reads within bounds: 7 bytes for an object are 3 before the
    // descriptor, the descriptor and the 3 length bytes; 12 for an interactive composition are 8 +
    // 1 + 3.
    if (segmentType_ == endOfDisplaySet ? !data.empty() : data.size() < minimum)
        return fail(error, TMDObjectsStrings::table().format(TMDObjectsMessage::segmentTooShort, minimum));
    pts_ = pts;
    dts_ = dts;
    hasSourceRanges_ = sourceRanges && !sourceRanges->empty();
    // The given ranges cover the segment header too, so the window begins 3 bytes in. Ranges that
    // are too short make the positions unknown but do not fail the segment.
    if (hasSourceRanges_ && !appendRangeWindow(*sourceRanges, segmentHeaderByteLength, data.size(), packetSourceRanges_))
        hasSourceRanges_ = false;
    if (!hasSourceRanges_) packetSourceRanges_.clear();
    data_.assign(data.begin(), data.end());
    segmentDataVersion_ = nextSegmentDataVersion();
    if (!isFragmentable(segmentType_)) {
        isComplete_ = true;
        return true;
    }
    uint8_t descriptor = data_[sequenceDescriptorOffset()];
    // A segment can't begin in the middle: without the first-fragment flag there is nothing to
    // attach the data to.
    if (!(descriptor & firstFragmentFlag)) return fail(error, TMDObjectsStrings::text(TMDObjectsMessage::fragmentDoesNotContinue));
    // Both flags together mean the whole segment is in this one fragment. Otherwise it stays
    // incomplete and waits for continueWithSegmentBytes.
    if (descriptor & lastFragmentFlag) return finishFragments(error);
    return true;
}

bool TMDGraphicsSegment::continueWithSegmentBytes(std::span<const uint8_t> bytes,
                                                  const std::vector<TMBRange64>* sourceRanges, TMBErrorRef* error) {
    if (isComplete_) return fail(error, TMDObjectsStrings::text(TMDObjectsMessage::fragmentDoesNotContinue));
    uint32_t type = 0;
    std::span<const uint8_t> data;
    if (!segmentDataOf(bytes, &type, &data, error)) return false;
    std::size_t skipped = repeatedFragmentHeaderLength();
    // The size must be checked before the descriptor is read from `data` below.
    if (type != segmentType_ || data.size() < skipped) return fail(error, TMDObjectsStrings::text(TMDObjectsMessage::fragmentDoesNotContinue));
    uint8_t descriptor = data[sequenceDescriptorOffset()];
    // Besides lacking the first flag, a continuation must repeat the bytes before the descriptor
    // exactly as the first fragment had them; this keeps fragments of different objects or
    // versions apart.
    if ((descriptor & firstFragmentFlag) || !std::equal(data.begin(), data.begin() + sequenceDescriptorOffset(), data_.begin()))
        return fail(error, TMDObjectsStrings::text(TMDObjectsMessage::fragmentDoesNotContinue));
    std::size_t appended = data.size() - skipped;
    // packetSourceRanges_ must map data_ from byte 0 without gaps, so one fragment with unknown
    // positions discards those gathered so far, and later fragments do not bring them back.
    if (hasSourceRanges_ && !(sourceRanges && appendRangeWindow(*sourceRanges, segmentHeaderByteLength + skipped,
                                                                appended, packetSourceRanges_))) {
        hasSourceRanges_ = false;
        packetSourceRanges_.clear();
    }
    // The repeated header is left out because data_ already holds it from the first fragment.
    data_.insert(data_.end(), data.begin() + skipped, data.end());
    segmentDataVersion_ = nextSegmentDataVersion();
    if (descriptor & lastFragmentFlag) return finishFragments(error);
    return true;
}

bool TMDGraphicsSegment::finishFragments(TMBErrorRef* error) {
    // The joined data is marked as a single fragment, so 0x80 from the first of several becomes
    // 0xC0.
    data_[sequenceDescriptorOffset()] = firstFragmentFlag | lastFragmentFlag;
    std::size_t lengthOffset = sequenceDescriptorOffset() + 1;
    // The 24-bit big-endian length counts what follows its own 3 bytes. An object declaring 0x00
    // 0x10 0x00 (4096) must have 4 + 3 + 4096 = 4103 data bytes in total.
    std::size_t declared = (std::size_t(data_[lengthOffset]) << 16) | (std::size_t(data_[lengthOffset + 1]) << 8) |
                           data_[lengthOffset + 2];
    if (data_.size() != lengthOffset + 3 + declared) return fail(error, TMDObjectsStrings::text(TMDObjectsMessage::reassembledLengthDisagrees));
    isComplete_ = true;
    return true;
}

// The span points into data_, so it must not be used after the data changes or the segment is
// gone.
std::span<const uint8_t> TMDGraphicsSegment::segmentData() const {
    if (!isComplete_) return {};
    return data_;
}

// Replaces the data without checking it against the type. The new bytes have no place in a stream,
// so the ranges are dropped, and the new version makes existing producers unusable.
void TMDGraphicsSegment::storeSegmentData(std::vector<uint8_t> data) {
    data_ = std::move(data);
    isComplete_ = true;
    hasSourceRanges_ = false;
    packetSourceRanges_.clear();
    segmentDataVersion_ = nextSegmentDataVersion();
}

std::vector<TMBRange64> TMDGraphicsSegment::sourceRangesOfDataBytes(std::size_t offset, std::size_t length) const {
    std::vector<TMBRange64> ranges;
    // `offset` is compared first so that the subtraction can't wrap below zero.
    if (!hasSourceRanges_ || !isComplete_ || offset > data_.size() || length > data_.size() - offset) return ranges;
    if (!appendRangeWindow(packetSourceRanges_, offset, length, ranges)) ranges.clear();
    return ranges;
}

// Decodes anew on each call; nothing is cached.
std::optional<TMDGraphicsSegmentFields> TMDGraphicsSegment::segmentFields(TMBErrorRef* error) const {
    std::optional<TMDGraphicsSegmentFields> fields = TMDGraphicsSegmentLayout::decode(*this, error);
    // Written back, the fields should give the same data; a difference is only logged.
    std::vector<uint8_t> encoded;
    if (fields && TMDGraphicsSegmentLayout::encode(*fields, &encoded)) TMDObject::compareData(data_, encoded);
    return fields;
}

// fieldsOfType asks this before decoding, so a wrong type is reported as a mismatch without any
// decoding work.
bool TMDGraphicsSegment::isOfType(uint32_t segmentType, TMBErrorRef* error) const {
    if (segmentType_ == segmentType) return true;
    return TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::graphicsSegmentTypeMismatch, kindName(segmentType_), kindName(segmentType)));
}

TMBValue TMDGraphicsSegment::segmentPlist() const {
    std::optional<TMDGraphicsSegmentFields> fields = segmentFields();
    return fields ? TMDGraphicsSegmentLayout::dictionary(*fields, pts_, dts_) : TMBValue();
}

// PES production.

namespace {
// Each time stamp takes 5 bytes in the PES header: 5 for a PTS alone, 10 with a DTS.
constexpr uint32_t emptyPesHeaderData(bool dtsFlag) { return dtsFlag ? 10 : 5; }
// The room left for payload is 65522 bytes with a DTS and 65527 without.
uint64_t pesRoom(bool dtsFlag) { return 0xFFFC - emptyPesHeaderData(dtsFlag); }
}  // namespace

TMBRef<TMBPesPacketProducer> TMDGraphicsSegment::pesPacketProducerWithStreamID(uint8_t streamID, uint32_t streamPid) {
    if (!isComplete_) TMB_FAIL("TMDGraphicsSegment", "pesPacketProducerWithStreamID:streamPid:", "Payload not available from incomplete segment");
    // Palettes and end segments are sent with a PTS alone; a stored DTS is then not written.
    bool dtsFlag = segmentType_ != paletteDefinition && segmentType_ != endOfDisplaySet;
    uint64_t room = pesRoom(dtsFlag);
    uint64_t firstLength = room - segmentHeaderByteLength;
    uint64_t count = 1;
    uint64_t otherLength = 0;
    if (data_.size() > firstLength) {
        if (!isFragmentable(segmentType_)) return {};
        // Later packets hold less new data because of the repeated header: for an object, 65522 -
        // 3 - 4 = 65515 bytes against 65519 in the first.
        otherLength = room - segmentHeaderByteLength - repeatedFragmentHeaderLength();
        // Rounds up. An object of 150000 bytes leaves 84481 after the first packet, which needs 2
        // more, so the count is 3.
        count += (data_.size() - firstLength + otherLength - 1) / otherLength;
    }
    // The split is stored with the producer, so packetAtIndex can build the packets in any order
    // without working it out again.
    TMBValue context{TMBValue::Dictionary{}};
    context.set("dtsFlag", TMBValue(dtsFlag));
    context.set("streamID", TMBValue(unsigned(streamID)));
    context.set(TMBPesPacket::firstPacketByteLengthKey, TMBValue(static_cast<unsigned long long>(firstLength)));
    context.set(TMBPesPacket::otherPacketByteLengthKey, TMBValue(static_cast<unsigned long long>(otherLength)));
    context.set(TMBPesPacket::producerDataVersionKey, TMBValue(static_cast<unsigned long long>(segmentDataVersion_)));
    return TMBPesPacketProducer::packetProducerWithPacketCount(count, this, streamPid, context);
}

void TMDGraphicsSegment::checkProducer(const TMBPesPacketProducer& producer) const {
    static const char* operation = "packetAtIndex:packetProducer:";
    if (producer.packetSource() != this) TMB_FAIL("TMDGraphicsSegment", operation, "Invalid PES packet producer");
    const TMBValue& context = producer.context();
    if (context[TMBPesPacket::producerDataVersionKey].isNone() || context["streamID"].isNone())
        TMB_FAIL("TMDGraphicsSegment", operation, "Invalid context for PES packet producer");
    // The packet count and sizes were computed from the data at that version; with other data they
    // would cut at wrong places or past the end.
    if (context[TMBPesPacket::producerDataVersionKey].uint64Value() != segmentDataVersion_)
        TMB_FAIL("TMDGraphicsSegment", operation, "Data version changed for PES packet producer");
}

uint64_t TMDGraphicsSegment::packetCountWithPacketProducer(const TMBPesPacketProducer& producer) {
    checkProducer(producer);
    return producer.packetCount();
}

TMBRef<TMBPesPacket> TMDGraphicsSegment::packetAtIndex(uint64_t index, const TMBPesPacketProducer& producer) {
    checkProducer(producer);
    if (index >= producer.packetCount())
        TMB_FAIL("TMDGraphicsSegment", "packetAtIndex:packetProducer:", "Invalid packet index for PES packet producer");
    const TMBValue& context = producer.context();
    bool dtsFlag = context["dtsFlag"].boolValue();
    uint64_t firstLength = context[TMBPesPacket::firstPacketByteLengthKey].uint64Value();
    uint64_t otherLength = context[TMBPesPacket::otherPacketByteLengthKey].uint64Value();
    // For the 150000-byte object, index 2 starts at 65519 + 65515 = 131034 and its share is the
    // remaining 18966 bytes.
    uint64_t start = index == 0 ? 0 : firstLength + (index - 1) * otherLength;
    uint64_t share = std::min<uint64_t>(index == 0 ? firstLength : otherLength, data_.size() - start);
    bool isLast = index + 1 == producer.packetCount();

    std::vector<uint8_t> payload;
    payload.push_back(codeFromSegmentType(segmentType_));
    std::size_t repeated = index == 0 ? 0 : repeatedFragmentHeaderLength();
    // The length field includes the repeated header. The split keeps it within 16 bits: 4 + 65515
    // = 65519 for a full later object fragment.
    std::size_t fragmentLength = repeated + share;
    payload.push_back(uint8_t(fragmentLength >> 8));
    payload.push_back(uint8_t(fragmentLength));
    if (index > 0) payload.insert(payload.end(), data_.begin(), data_.begin() + std::ptrdiff_t(repeated));
    payload.insert(payload.end(), data_.begin() + std::ptrdiff_t(start), data_.begin() + std::ptrdiff_t(start + share));
    if (isFragmentable(segmentType_)) {
        uint8_t flags = (index == 0 ? firstFragmentFlag : 0) | (isLast ? lastFragmentFlag : 0);
        // Overwrites the descriptor copied from data_, which is at the same place in first and
        // later packets. The flags are 0xC0 for a lone packet, otherwise 0x80 for the first, 0 for
        // middle ones and 0x40 for the last.
        payload[segmentHeaderByteLength + sequenceDescriptorOffset()] = flags;
    }
    TMBRef<TMBMutablePesPacket> packet = TMBMutablePesPacket::packetWithPayloadData(
        payload, static_cast<uint8_t>(context["streamID"].uint64Value()), producer.streamPid(), true, true, dtsFlag);
    if (!packet) return {};
    // Fragments of one segment get the same time stamps.
    packet->setPts(pts_);
    if (dtsFlag) packet->setDts(dts_);
    return packet;
}

std::string TMDGraphicsSegment::description() const {
    return TMBFormat("<TMDGraphicsSegment type %ld, %ld bytes%@>", segmentType_, data_.size(),
                     isComplete_ ? "" : ", incomplete");
}
