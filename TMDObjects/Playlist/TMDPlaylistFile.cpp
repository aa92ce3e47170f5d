/*
 * Turns the bytes of a playlist file into a model and writes the model back. Reading follows the
 * start addresses in the header: first the play list with its play items and sub-paths, then the
 * marks, then the extension data. The first failed step ends the reading, and a message is
 * returned instead of the model. Writing lays the blocks out in the same order and patches the
 * mark address once the play list's size is known. Marks and sync references hold model indices
 * while the file counts repeated copies, so filePlayitemIndex converts them when writing.
 */
#include "TMDPlaylistFile.h"

#include <cstring>

#include "TMBShared.h"
#include "TMDContent.h"
#include "TMDObjectsStrings.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlaylistFile)

namespace {

// Header fields, as offsets into the file; the play list follows the application info.
constexpr std::size_t markStartField = 12;
constexpr std::size_t extensionStartField = 16;
constexpr std::size_t appInfoField = 40;
constexpr uint32_t appInfoLength = 14;
// 40 header bytes, 4 length bytes and 14 bytes of application info put the play list at byte 58.
// asFileData writes this address before the block exists, so what it writes in between must stay
// in step with these constants.
constexpr uint32_t playlistStartAddress = appInfoField + 4 + appInfoLength;

// The file's name for messages (the number of a file read is at most 99999; others get the extension only).
std::string fileName(uint32_t fileNumber) {
    return fileNumber <= TMDContent::maximumFileNumber ? TMDContent::fileNameWithFileNumber(fileNumber, "mpls") : "mpls";
}

// Returns false so that a reader can store its message and give up in one statement.
bool fail(std::string* problem, std::string text) {
    *problem = std::move(text);
    return false;
}

}  // namespace

TMBRef<TMDContent> TMDPlaylistFile::content() const {
    return primitiveObjectForKey<TMDContent>("content");
}

TMBRef<TMDPlaylistFile> TMDPlaylistFile::playlistFileWithRootObject(const TMBTransactionObject* rootObject) {
    TMBRef<TMDPlaylistFile> playlist = createWithRootObject<TMDPlaylistFile>(rootObject);
    playlist->setPrimitiveVersionNumber(versionNumber0200);
    return playlist;
}

TMBRef<TMDPlaylistFile> TMDPlaylistFile::playlistFileWithFileNumber(uint32_t fileNumber, std::span<const uint8_t> bytes,
                                                                    const TMBTransactionObject* rootObject,
                                                                    TMBErrorRef* error) {
    TMBRef<TMDPlaylistFile> playlist = createWithRootObject<TMDPlaylistFile>(rootObject);
    playlist->setPrimitivePlaylistNumber(fileNumber);
    TMBByteReader data(bytes);
    uint32_t playlistStart = 0, markStart = 0, extensionStart = 0;
    std::string problem;
    // The && chain stops at the first failure, so the problem text belongs to that step. The
    // header comes first because it supplies the addresses for both seeks.
    bool ok = playlist->readHeader(data, &playlistStart, &markStart, &extensionStart) &&
              data.seek(playlistStart) && playlist->readPlaylist(data, &problem) && data.seek(markStart) &&
              playlist->readMarks(data, &problem);
    TMBRef<TMDExtensionSet> extensions;
    if (ok && !TMDExtensionSet::readFromFileData(bytes, extensionStart, playlist.get(), &extensions, nullptr))
        ok = fail(&problem, TMDObjectsStrings::text(TMDObjectsMessage::damagedExtensionData));
    if (!ok) {
        // readHeader and the seeks set no text of their own, so an empty problem is reported as a
        // damaged header.
        if (problem.empty()) problem = TMDObjectsStrings::text(TMDObjectsMessage::damagedHeader);
        const std::optional<std::size_t> offset = data.failureOffset();
        TMBShared::returnError(error, offset ? TMDObjectsStrings::table().format(TMDObjectsMessage::invalidPlaylistFileAtByte, fileName(fileNumber),
                                                                                 static_cast<uint64_t>(*offset), problem)
                                             : TMDObjectsStrings::table().format(TMDObjectsMessage::invalidPlaylistFile, fileName(fileNumber), problem));
        return nullptr;
    }
    if (extensions) playlist->setPrimitiveExtensionSet(extensions);
    // A difference is a diagnostic only: the model keeps what it read.
    const auto written = playlist->asFileData();
    compareData(TMBValue::Bytes(bytes.begin(), bytes.end()), written ? *written : TMBValue::Bytes());
    return playlist;
}

// Reads the fields at their fixed offsets, jumps over the bytes between them and tests the reader
// once at the end. The version is stored without a check; a zero application info length makes the
// header invalid.
bool TMDPlaylistFile::readHeader(TMBByteReader& data, uint32_t* playlistStart, uint32_t* markStart,
                                 uint32_t* extensionStart) {
    if (data.string(4) != "MPLS") return false;
    setPrimitiveVersionNumber(data.u32be());
    *playlistStart = data.u32be();
    data.seek(markStartField);
    *markStart = data.u32be();
    data.seek(extensionStartField);
    *extensionStart = data.u32be();
    data.seek(appInfoField);
    const uint32_t appInfo = data.u32be();
    data.skip(1);
    setPrimitivePlaybackType(data.u8());
    setPrimitivePlaybackCount(data.u16be());
    setPrimitiveUserOpMask(data.u64be());
    const uint8_t flags = data.u8();
    // The top three bits hold the flags: 0xA0 means random access and lossless bypass without
    // audio mixing.
    setPrimitiveIsRandomAccess((flags & 0x80) != 0);
    setPrimitiveUsesAudioMixing((flags & 0x40) != 0);
    setPrimitiveCanLosslessAudioBypassMixer((flags & 0x20) != 0);
    return data.ok() && appInfo != 0;
}

// Reads through a sub-reader limited to the block's stated length, so a wrong count can't lead
// into the bytes after the block. The lists are set after the last record has been read; a damaged
// record leaves them untouched.
bool TMDPlaylistFile::readPlaylist(TMBByteReader& data, std::string* problem) {
    const uint32_t length = data.u32be();
    TMBByteReader block = data.subReader(length);
    if (!data.ok() || length == 0) return fail(problem, TMDObjectsStrings::text(TMDObjectsMessage::damagedPlayItemList));
    block.skip(2);
    const uint16_t playitemCount = block.u16be();
    const uint16_t subpathCount = block.u16be();
    if (!block.ok()) return fail(problem, TMDObjectsStrings::text(TMDObjectsMessage::damagedPlayItemList));
    std::vector<TMBRef<TMDPlayitem>> playitems;
    std::vector<TMBRef<TMDSubpath>> subpaths;
    for (uint16_t i = 0; i < playitemCount; ++i) {
        std::string streamProblem;
        TMBRef<TMDPlayitem> playitem = TMDPlayitem::playitemWithData(block, this, &streamProblem);
        if (!playitem)
            return fail(problem, streamProblem.empty()
                                     ? TMDObjectsStrings::table().format(TMDObjectsMessage::damagedPlayItem, static_cast<long>(i))
                                     : TMDObjectsStrings::table().format(TMDObjectsMessage::playItemListsStream, static_cast<long>(i), streamProblem));
        playitems.push_back(playitem);
    }
    for (uint16_t i = 0; i < subpathCount; ++i) {
        TMBRef<TMDSubpath> subpath = TMDSubpath::subpathWithData(block, this);
        if (!subpath) return fail(problem, TMDObjectsStrings::table().format(TMDObjectsMessage::damagedSubPath, static_cast<long>(i)));
        subpaths.push_back(subpath);
    }
    setPlayitems(playitems);
    setSubpaths(subpaths);
    return true;
}

bool TMDPlaylistFile::readMarks(TMBByteReader& data, std::string* problem) {
    const uint32_t length = data.u32be();
    TMBByteReader block = data.subReader(length);
    const uint16_t count = block.u16be();
    // One test covers the length, the block and the count read above; a mark count of zero is
    // valid and gives an empty list.
    if (!data.ok() || !block.ok() || length == 0) return fail(problem, TMDObjectsStrings::text(TMDObjectsMessage::damagedMarkList));
    std::vector<TMBRef<TMDPlaymark>> marks;
    for (uint16_t i = 0; i < count; ++i) {
        TMBRef<TMDPlaymark> mark = TMDPlaymark::playmarkWithData(block, this);
        if (!mark) return fail(problem, TMDObjectsStrings::text(TMDObjectsMessage::damagedMarkList));
        marks.push_back(mark);
    }
    setPlaymarks(marks);
    return true;
}

uint32_t TMDPlaylistFile::filePlayitemIndex(uint32_t playitemIndex) const {
    const std::size_t count = countOfPlayitems();
    uint64_t position = 0;
    // Repeat counts 0, 2 and 0 take 1, 3 and 1 places, so model index 2 starts at file position 4.
    for (std::size_t i = 0; i < count && i < playitemIndex; ++i)
        position += static_cast<uint64_t>(objectInPlayitemsAtIndex(i)->repeatCount()) + 1;
    // With those three play items, index 5 is two past the end and becomes 5 + 2 = 7, two past the
    // five file records.
    if (playitemIndex > count) position += playitemIndex - count;
    // The sum is kept in 64 bits and capped, so a huge total can't wrap to a small, valid-looking
    // index; the callers reject values above 0xFFFF.
    return position > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(position);
}

uint32_t TMDPlaylistFile::filePlayitemCount() const {
    return filePlayitemIndex(static_cast<uint32_t>(countOfPlayitems()));
}

std::shared_ptr<const TMBValue::Bytes> TMDPlaylistFile::asFileData() const {
    const uint32_t playitemCount = filePlayitemCount();
    const std::size_t subpathCount = countOfSubpaths();
    const std::size_t markCount = countOfPlaymarks();
    // The counts go into 16-bit fields. playitemCount includes the copies, so a large repeat count
    // alone can make the playlist unwritable.
    if (playitemCount > 0xFFFF || subpathCount > 0xFFFF || markCount > 0xFFFF) return nullptr;

    TMBByteWriter data;
    data.append("MPLS");
    data.u32(versionNumber());
    data.u32(playlistStartAddress);
    data.zeros(appInfoField - data.size());  // mark and extension start addresses (filled in below), reserved
    {
        // The values in this block have to add up to appInfoLength: 1 + 1 + 2 + 8 + 1 + 1 = 14
        // bytes.
        auto appInfo = data.lengthBlock(TMBByteWriter::LengthWidth::Bits32);
        data.u8(0);
        data.u8(static_cast<uint8_t>(playbackType()));
        data.u16(static_cast<uint16_t>(playbackCount()));
        data.u64(userOpMask());
        data.u8(static_cast<uint8_t>((isRandomAccess() ? 0x80 : 0) | (usesAudioMixing() ? 0x40 : 0) |
                                     (canLosslessAudioBypassMixer() ? 0x20 : 0)));
        data.u8(0);
    }
    {
        auto playlist = data.lengthBlock(TMBByteWriter::LengthWidth::Bits32);
        data.u16(0);
        data.u16(static_cast<uint16_t>(playitemCount));
        data.u16(static_cast<uint16_t>(subpathCount));
        for (std::size_t i = 0, n = countOfPlayitems(); i < n; ++i) {
            TMBRef<TMDPlayitem> playitem = objectInPlayitemsAtIndex(i);
            if (!playitem->asDataAppendedTo(data)) return nullptr;
            // A repeat count of 2 gives three consecutive records: the play item itself and two
            // copies with repeatedCopyConnectionCondition.
            for (uint32_t copy = 0; copy < playitem->repeatCount(); ++copy)
                if (!playitem->appendCopy(data, TMDPlayitem::repeatedCopyConnectionCondition)) return nullptr;
        }
        for (std::size_t i = 0; i < subpathCount; ++i)
            if (!objectInSubpathsAtIndex(i)->asDataAppendedTo(data)) return nullptr;
    }
    // The play list's block is closed at this point, so the current size is where the marks start.
    data.patch32(markStartField, data.size());
    {
        auto marks = data.lengthBlock(TMBByteWriter::LengthWidth::Bits32);
        data.u16(static_cast<uint16_t>(markCount));
        for (std::size_t i = 0; i < markCount; ++i)
            if (!objectInPlaymarksAtIndex(i)->asDataAppendedTo(data)) return nullptr;
    }
    // Extension data goes last; the final ok() test catches writer failures that no step above has
    // reported.
    if (!TMDExtensionSet::appendToFileData(extensionSet(), data, extensionStartField) || !data.ok()) return nullptr;
    return std::make_shared<const TMBValue::Bytes>(data.take());
}
