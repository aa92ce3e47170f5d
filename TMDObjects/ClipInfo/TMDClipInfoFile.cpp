/*
 * Parses a clip information file into a model object and serialises the model back to bytes.
 * Reading starts with the header, which yields the section addresses, the application type and the
 * ATC delta flag that later steps depend on; the first failure ends the parse with a null result.
 * Writing goes through the sections in a fixed order and patches their start addresses into the
 * header on the way. A parsed file is written again at once and compared with its input. The read
 * and append methods form pairs that must agree on the layout.
 */
#include "TMDClipInfoFile.h"

#include <algorithm>

#include "TMBShared.h"
#include "TMDContent.h"
#include "TMDIGStream.h"
#include "TMDObjectsStrings.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDClipInfoFile)

namespace {

// Header fields, as offsets into the file: the start addresses, then the clip info block.
constexpr std::size_t sequenceInfoStartField = 8;
constexpr std::size_t programInfoStartField = 12;
constexpr std::size_t cpiStartField = 16;
constexpr std::size_t clipMarkStartField = 20;
constexpr std::size_t extensionStartField = 24;
constexpr std::size_t clipInfoField = 40;
// The fixed part of the clip info block ends here, as asFileData() writes it: 40, plus 4 for the
// length, 16 for the fields up to the packet count, 128 zeros and 32 bytes of type info make 220.
constexpr std::size_t atcDeltaBlockStart = 220;
// Five file name digits and one more byte, which is written as zero and ignored when read.
constexpr std::size_t fontEntryLength = 6;
constexpr uint8_t clipStreamType = 1;
constexpr uint8_t cpiType = 1;

// The file's name for messages (the number of a file read is at most 99999; others get the extension only).
std::string fileName(uint32_t fileNumber) {
    return fileNumber <= TMDContent::maximumFileNumber ? TMDContent::fileNameWithFileNumber(fileNumber, "clpi") : "clpi";
}

// Returns false so that a caller can store the message and clear its ok flag in one assignment.
bool fail(std::string* problem, TMDObjectsMessage::Key message) {
    *problem = TMDObjectsStrings::text(message);
    return false;
}

// A block that starts with its 4-byte length: a reader over the bytes after the length field.
TMBByteReader lengthBlock(TMBByteReader& data, uint32_t* length) {
    *length = data.u32be();
    return data.subReader(*length);
}

}  // namespace

TMBRef<TMDContent> TMDClipInfoFile::content() const {
    return primitiveObjectForKey<TMDContent>("content");
}

TMBRef<TMDClipInfoFile> TMDClipInfoFile::clipInfoFileWithRootObject(const TMBTransactionObject* rootObject) {
    TMBRef<TMDClipInfoFile> clipInfo = createWithRootObject<TMDClipInfoFile>(rootObject);
    clipInfo->setPrimitiveVersionNumber(versionNumber0200);
    return clipInfo;
}

TMBRef<TMDIGStream> TMDClipInfoFile::igStream() const {
    // A stream of another kind held under this PID gives null, the same as no stream at all.
    TMBRef<TMDElementaryStream> stream = objectInElementaryStreamsForKey(TMBValue(TMDIGStream::streamPid));
    return stream && stream->asIGStream() ? TMBRef<TMDIGStream>(stream->asIGStream()) : nullptr;
}

bool TMDClipInfoFile::hasEntryPointMap(uint32_t applicationType) {
    // Types outside this set, such as the font type 6, get a cpi block of length zero from
    // appendCpi().
    return (applicationType >= 1 && applicationType <= 4) || applicationType == 7;
}

TMBRef<TMDClipInfoFile> TMDClipInfoFile::clipInfoFileWithFileNumber(uint32_t fileNumber, std::span<const uint8_t> bytes,
                                                                    const TMBTransactionObject* rootObject,
                                                                    TMBErrorRef* error) {
    // The default version number is not set here, because readHeader() stores the one found in the
    // file.
    TMBRef<TMDClipInfoFile> clipInfo = createWithRootObject<TMDClipInfoFile>(rootObject);
    clipInfo->setPrimitiveClipNumber(fileNumber);
    TMBByteReader data(bytes);
    Addresses addresses;
    std::string problem;
    bool ok = true;
    // The header must come first: it fills the addresses and sets the application type that
    // decides whether fonts are read. The chain stops at the first section that fails, so problem
    // describes that one. Program info may already have set a more exact text, such as a duplicate
    // PID, and the general message is used only when it has not.
    if (!clipInfo->readHeader(data, &addresses)) ok = fail(&problem, TMDObjectsMessage::damagedHeader);
    else if (!data.seek(atcDeltaBlockStart) || !clipInfo->readAtcDeltasAndFonts(data, addresses.hasAtcDeltas)) ok = fail(&problem, TMDObjectsMessage::damagedAtcDeltasOrFonts);
    else if (!data.seek(addresses.sequenceInfo) || !clipInfo->readSequenceInfo(data)) ok = fail(&problem, TMDObjectsMessage::damagedSequenceInfo);
    else if (!data.seek(addresses.programInfo) || !clipInfo->readProgramInfo(data, &problem)) ok = problem.empty() ? fail(&problem, TMDObjectsMessage::damagedProgramInfo) : false;
    else if (!data.seek(addresses.cpi) || !clipInfo->readCpi(data)) ok = fail(&problem, TMDObjectsMessage::damagedEntryPointMap);
    TMBRef<TMDExtensionSet> extensions;
    if (ok && !TMDExtensionSet::readFromFileData(bytes, addresses.extension, clipInfo.get(), &extensions, nullptr))
        ok = fail(&problem, TMDObjectsMessage::damagedExtensionData);
    if (!ok) {
        // Extension data is read from bytes and not through this reader, so a failure there may
        // leave no offset, and the message then names only the file and the problem.
        const std::optional<std::size_t> offset = data.failureOffset();
        TMBShared::returnError(error, offset ? TMDObjectsStrings::table().format(TMDObjectsMessage::invalidClipInfoFileAtByte, fileName(fileNumber),
                                                                                 static_cast<uint64_t>(*offset), problem)
                                             : TMDObjectsStrings::table().format(TMDObjectsMessage::invalidClipInfoFile, fileName(fileNumber), problem));
        return nullptr;
    }
    if (extensions) clipInfo->setPrimitiveExtensionSet(extensions);
    // A difference is a diagnostic only: the model keeps what it read.
    const auto written = clipInfo->asFileData();
    // A model that cannot be written again is compared as an empty byte array, and the parsed
    // object is still returned.
    compareData(TMBValue::Bytes(bytes.begin(), bytes.end()), written ? *written : TMBValue::Bytes());
    return clipInfo;
}

bool TMDClipInfoFile::readHeader(TMBByteReader& data, Addresses* addresses) {
    if (data.string(4) != "HDMV") return false;
    setPrimitiveVersionNumber(data.u32be());
    data.seek(sequenceInfoStartField);
    addresses->sequenceInfo = data.u32be();
    data.seek(programInfoStartField);
    addresses->programInfo = data.u32be();
    data.seek(cpiStartField);
    addresses->cpi = data.u32be();
    data.seek(extensionStartField);  // the clip mark before it is regenerated
    addresses->extension = data.u32be();
    data.seek(clipInfoField);
    const uint32_t clipInfoLength = data.u32be();
    data.skip(2);
    const uint8_t streamType = data.u8();
    setPrimitiveApplicationType(data.u8());
    // Only bit 0 counts, and the writer sets it exactly when the model holds deltas. Without it
    // there is no delta block to step over.
    addresses->hasAtcDeltas = (data.u32be() & 0x01) != 0;
    setPrimitiveRecordingRate(data.u32be());
    setPrimitiveSpnCount(data.u32be());
    // An empty clip info block or another stream type is refused. The properties above are already
    // set by then, but the caller drops the object.
    return data.ok() && clipInfoLength != 0 && streamType == clipStreamType;
}

bool TMDClipInfoFile::readAtcDeltasAndFonts(TMBByteReader& data, bool hasAtcDeltas) {
    std::vector<TMBRef<TMDClipAtcDelta>> deltas;
    TMBValue::Array fonts;
    if (hasAtcDeltas) {
        data.skip(1);
        const uint8_t count = data.u8();
        for (uint8_t i = 0; i < count; ++i) {
            TMBRef<TMDClipAtcDelta> delta = TMDClipAtcDelta::clipAtcDeltaWithData(data, this);
            if (!delta) return false;
            deltas.push_back(delta);
        }
    }
    // Fonts follow the deltas directly and have no address of their own, so the deltas must be
    // consumed first. Two deltas take 2 + 2 * 14 = 30 bytes and put the font block at 250; without
    // deltas it starts at 220.
    if (applicationType() == fontApplicationType) {
        data.skip(1);
        const uint8_t count = data.u8();
        for (uint8_t i = 0; i < count; ++i) {
            auto entry = data.bytes(fontEntryLength);
            if (!data.ok()) return false;
            const uint32_t font = TMDContent::fileNumberFrom5FileNameBytes(entry.first<TMDContent::fileNameDigits>());
            if (font == TMBNotFound32) return false;
            fonts.push_back(TMBValue(font));
        }
    }
    setAtcDeltas(deltas);
    setFontFileNumbers(fonts);
    return data.ok();
}

bool TMDClipInfoFile::readSequenceInfo(TMBByteReader& data) {
    uint32_t length = 0;
    TMBByteReader block = lengthBlock(data, &length);
    block.skip(1);
    const uint8_t atcSequences = block.u8();
    block.skip(4);
    const uint8_t count = block.u8();
    setPrimitiveOffsetStcID(block.u8());
    // Exactly one ATC sequence is accepted, and unlike the cpi block this one may not be empty.
    // With two STC sequences the length is 8 + 2 * 14 = 36.
    if (!data.ok() || !block.ok() || length == 0 || atcSequences != 1) return false;
    std::vector<TMBRef<TMDClipSequence>> sequences;
    for (uint8_t i = 0; i < count; ++i) {
        TMBRef<TMDClipSequence> sequence = TMDClipSequence::clipSequenceWithData(block, this);
        if (!sequence) return false;
        sequences.push_back(sequence);
    }
    setStcSequences(sequences);
    return true;
}

bool TMDClipInfoFile::readProgramInfo(TMBByteReader& data, std::string* problem) {
    uint32_t length = 0;
    TMBByteReader block = lengthBlock(data, &length);
    block.skip(1);
    const uint8_t programs = block.u8();
    block.skip(4);
    setPrimitiveProgramMapPid(block.u16be());
    const uint8_t count = block.u8();
    block.skip(1);
    if (!data.ok() || !block.ok() || length == 0 || programs != 1) return false;
    TMBValue::Dictionary streams;
    for (uint8_t i = 0; i < count; ++i) {
        TMBRef<TMDClipStream> stream = TMDClipStream::clipStreamWithData(block, this, problem);
        if (!stream) return false;
        const TMBValue pid(stream->streamPid());
        if (streams.count(pid)) {
            // The reader already stands past the repeated record, so stepping back 24 bytes
            // reports where that record starts. The dictionary holds one stream per PID, so a
            // second one could not be kept.
            block.failAt(block.position() - TMDClipStream::recordLength);
            *problem = TMDObjectsStrings::table().format(TMDObjectsMessage::duplicateProgramPid, static_cast<long>(stream->streamPid()));
            return false;
        }
        streams.emplace(pid, TMBValue(stream));
    }
    setClipStreams(streams);
    return true;
}

bool TMDClipInfoFile::readCpi(TMBByteReader& data) {
    uint32_t length = 0;
    TMBByteReader block = lengthBlock(data, &length);
    if (!data.ok()) return false;
    // A length of zero is valid and leaves the model without entry point maps; appendCpi() writes
    // this form for application types that carry none.
    if (length == 0) return true;
    block.skip(1);
    const uint8_t type = block.u8() & 0x0F;
    if (!block.ok() || type != cpiType) return false;
    // map and header cover the same bytes: header walks the count and the entries, while map gives
    // each entry access to its tables. Both start at the byte before the count, which is the base
    // the writer counts table addresses from.
    const std::span<const uint8_t> map = block.peek(block.remaining());
    TMBByteReader header = block.rest();
    header.skip(1);
    const uint8_t count = header.u8();
    std::vector<TMBRef<TMDEntryPointMap>> maps;
    for (uint8_t i = 0; i < count; ++i) {
        TMBRef<TMDEntryPointMap> entryPointMap = TMDEntryPointMap::entryPointMapWithData(header, map, this);
        if (!entryPointMap) return false;
        maps.push_back(entryPointMap);
    }
    setEntryPointMaps(maps);
    return header.ok();
}

TMBValue::Array TMDClipInfoFile::clipStreamsByPid() const {
    TMBValue::Array streams;
    for (const auto& entry : clipStreams()->entries()) streams.push_back(entry.second);
    // Sorting makes the written order independent of the dictionary's own order.
    std::sort(streams.begin(), streams.end(), [](const TMBValue& a, const TMBValue& b) {
        return a.object<TMDClipStream>()->streamPid() < b.object<TMDClipStream>()->streamPid();
    });
    return streams;
}

std::shared_ptr<const TMBValue::Bytes> TMDClipInfoFile::asFileData() const {
    TMBByteWriter data;
    data.append("HDMV");
    data.u32(versionNumber());
    // After 8 bytes of signature and version this adds 32 zeros, so the clip info block starts at
    // 40, where readHeader() looks for it.
    data.zeros(clipInfoField - data.size());  // start addresses (filled in below), reserved
    {
        // The length block ends with this scope, so it covers the deltas and fonts and is complete
        // before the sequence info begins.
        auto clipInfo = data.lengthBlock(TMBByteWriter::LengthWidth::Bits32);
        data.u16(0);
        data.u8(clipStreamType);
        data.u8(static_cast<uint8_t>(applicationType()));
        data.u32(countOfAtcDeltas() ? 1 : 0);
        data.u32(recordingRate());
        data.u32(spnCount());
        data.zeros(128);
        data.u16(30);  // transport stream type info
        data.u8(0x80);
        data.append("HDMV");
        data.zeros(25);
        if (!appendAtcDeltasAndFonts(data)) return nullptr;
    }
    // The writer's size is the start of the section that comes next, so each patch has to stand
    // directly before its append call.
    data.patch32(sequenceInfoStartField, data.size());
    if (!appendSequenceInfo(data)) return nullptr;
    data.patch32(programInfoStartField, data.size());
    if (!appendProgramInfo(data)) return nullptr;
    data.patch32(cpiStartField, data.size());
    if (!appendCpi(data)) return nullptr;
    data.patch32(clipMarkStartField, data.size());
    data.u32(0);
    if (!TMDExtensionSet::appendToFileData(extensionSet(), data, extensionStartField) || !data.ok()) return nullptr;
    return std::make_shared<const TMBValue::Bytes>(data.take());
}

bool TMDClipInfoFile::appendAtcDeltasAndFonts(TMBByteWriter& data) const {
    if (const std::size_t count = countOfAtcDeltas()) {
        // The count is stored in one byte, where 256 would become 0. The other sections refuse
        // larger counts in the same way.
        if (count > 0xFF) return false;
        data.u8(0);
        data.u8(static_cast<uint8_t>(count));
        for (std::size_t i = 0; i < count; ++i)
            if (!objectInAtcDeltasAtIndex(i)->asDataAppendedTo(data)) return false;
    }
    if (applicationType() == fontApplicationType) {
        const TMBTransactionArrayRange<TMBValue> fonts = fontFileNumbers();
        if (fonts.size() > 0xFF) return false;
        data.u8(0);
        data.u8(static_cast<uint8_t>(fonts.size()));
        for (const TMBValue& font : fonts) {
            TMDContent::FileNameBytes name{};
            // The range is tested on the 64-bit value, before the cast: 4294967297 would otherwise
            // be narrowed to 1 and pass as a file number.
            if (!font.isNumber() || font.uint64Value() > 99999 ||
                !TMDContent::get5FileNameBytes(name, static_cast<uint32_t>(font.uint64Value())))
                return false;
            data.append(name);
            data.u8(0);
        }
    }
    return true;
}

bool TMDClipInfoFile::appendSequenceInfo(TMBByteWriter& data) const {
    const std::size_t count = countOfStcSequences();
    if (count > 0xFF) return false;
    auto block = data.lengthBlock(TMBByteWriter::LengthWidth::Bits32);
    data.u8(0);
    data.u8(1);  // one ATC sequence
    data.u32be(0);
    data.u8(static_cast<uint8_t>(count));
    data.u8(static_cast<uint8_t>(offsetStcID()));
    for (std::size_t i = 0; i < count; ++i)
        if (!objectInStcSequencesAtIndex(i)->asDataAppendedTo(data)) return false;
    return block.close();
}

bool TMDClipInfoFile::appendProgramInfo(TMBByteWriter& data) const {
    const TMBValue::Array streams = clipStreamsByPid();
    if (streams.size() > 0xFF) return false;
    auto block = data.lengthBlock(TMBByteWriter::LengthWidth::Bits32);
    data.u8(0);
    data.u8(1);  // one program
    data.u32be(0);
    data.u16be(static_cast<uint16_t>(programMapPid()));
    data.u8(static_cast<uint8_t>(streams.size()));
    data.u8(0);
    for (const TMBValue& stream : streams)
        if (!stream.object<TMDClipStream>()->asDataAppendedTo(data)) return false;
    return block.close();
}

bool TMDClipInfoFile::appendCpi(TMBByteWriter& data) const {
    auto block = data.lengthBlock(TMBByteWriter::LengthWidth::Bits32);
    // Returning here leaves the block empty, and any maps the model holds are not written.
    if (!hasEntryPointMap(applicationType())) return true;
    const std::size_t count = countOfEntryPointMaps();
    if (count > 0xFF) return false;
    data.u8(0);
    data.u8(cpiType);
    data.u8(0);
    data.u8(static_cast<uint8_t>(count));
    // Addresses count from the zero byte before the count, so that byte, the count and all entries
    // come first. With two maps, the first tables start at 2 + 2 * entryLength and the second
    // follow tablesLength() bytes later.
    std::size_t tablesAddress = 2 + TMDEntryPointMap::entryLength * count;
    for (std::size_t i = 0; i < count; ++i) {
        TMBRef<TMDEntryPointMap> map = objectInEntryPointMapsAtIndex(i);
        if (tablesAddress > 0xFFFFFFFFu || !map->appendEntry(data, static_cast<uint32_t>(tablesAddress))) return false;
        tablesAddress += map->tablesLength();
    }
    // The tables go out in a second pass, in the order of the entries. The addresses already
    // written hold only if appendTables() writes exactly tablesLength() bytes for each map.
    for (std::size_t i = 0; i < count; ++i) objectInEntryPointMapsAtIndex(i)->appendTables(data);
    return block.close();
}
