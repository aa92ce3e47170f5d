#include "TMDPlaylistFile.h"

#include <cstring>

#include "TMBShared.h"
#include "TMDContent.h"
#include "TMDObjectsStrings.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlaylistFile)

namespace {

constexpr uint32_t playlistStartAddress = 58;
constexpr uint32_t appInfoLength = 14;

// The file's name for messages (the number of a file read is at most 99999; others get the extension only).
std::string fileName(uint32_t fileNumber) {
    return fileNumber <= TMDContent::maximumFileNumber ? TMDContent::fileNameWithFileNumber(fileNumber, "mpls") : "mpls";
}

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
    bool ok = playlist->readHeader(data, &playlistStart, &markStart, &extensionStart) &&
              data.seek(playlistStart) && playlist->readPlaylist(data, &problem) && data.seek(markStart) &&
              playlist->readMarks(data, &problem);
    TMBRef<TMDExtensionSet> extensions;
    if (ok && !TMDExtensionSet::readFromFileData(bytes, extensionStart, playlist.get(), &extensions, nullptr))
        ok = fail(&problem, TMDObjectsStrings::text(TMDObjectsMessage::damagedExtensionData));
    if (!ok) {
        if (problem.empty()) problem = TMDObjectsStrings::text(TMDObjectsMessage::damagedHeader);
        TMBShared::returnError(error, TMDObjectsStrings::table().format(TMDObjectsMessage::invalidPlaylistFile, fileName(fileNumber), problem));
        return nullptr;
    }
    if (extensions) playlist->setPrimitiveExtensionSet(extensions);
    // A difference is a diagnostic only: the model keeps what it read.
    const auto written = playlist->asFileData();
    compareData(TMBValue::Bytes(bytes.begin(), bytes.end()), written ? *written : TMBValue::Bytes());
    return playlist;
}

bool TMDPlaylistFile::readHeader(TMBByteReader& data, uint32_t* playlistStart, uint32_t* markStart,
                                 uint32_t* extensionStart) {
    if (data.string(4) != "MPLS") return false;
    setPrimitiveVersionNumber(data.u32be());
    *playlistStart = data.u32be();
    *markStart = data.u32be();
    *extensionStart = data.u32be();
    data.seek(40);
    const uint32_t appInfo = data.u32be();
    data.skip(1);
    setPrimitivePlaybackType(data.u8());
    setPrimitivePlaybackCount(data.u16be());
    setPrimitiveUserOpMask(data.u64be());
    const uint8_t flags = data.u8();
    setPrimitiveIsRandomAccess((flags & 0x80) != 0);
    setPrimitiveUsesAudioMixing((flags & 0x40) != 0);
    setPrimitiveCanLosslessAudioBypassMixer((flags & 0x20) != 0);
    return data.ok() && appInfo != 0;
}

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
        TMBRef<TMDPlayitem> playitem = TMDPlayitem::playitemWithData(block, this);
        if (!playitem) return fail(problem, TMDObjectsStrings::table().format(TMDObjectsMessage::damagedPlayItem, static_cast<long>(i)));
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
    for (std::size_t i = 0; i < count && i < playitemIndex; ++i)
        position += static_cast<uint64_t>(objectInPlayitemsAtIndex(i)->repeatCount()) + 1;
    if (playitemIndex > count) position += playitemIndex - count;
    return position > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(position);
}

uint32_t TMDPlaylistFile::filePlayitemCount() const {
    return filePlayitemIndex(static_cast<uint32_t>(countOfPlayitems()));
}

std::shared_ptr<const TMBValue::Bytes> TMDPlaylistFile::asFileData() const {
    TMBByteWriter data;
    data.append("MPLS");
    data.u32be(versionNumber());
    data.u32be(playlistStartAddress);
    data.zeros(28);  // mark and extension start addresses, reserved
    data.u32be(appInfoLength);
    data.u8(0);
    data.u8(static_cast<uint8_t>(playbackType()));
    data.u16be(static_cast<uint16_t>(playbackCount()));
    data.u64be(userOpMask());
    data.u8(static_cast<uint8_t>((isRandomAccess() ? 0x80 : 0) | (usesAudioMixing() ? 0x40 : 0) |
                                 (canLosslessAudioBypassMixer() ? 0x20 : 0)));
    data.zeros(1 + 4 + 2);  // reserved, PlayList length, reserved
    data.u16be(0);          // play item count
    data.u16be(0);          // sub-path count

    uint32_t written = 0;
    for (std::size_t i = 0, n = countOfPlayitems(); i < n; ++i) {
        TMBRef<TMDPlayitem> playitem = objectInPlayitemsAtIndex(i);
        if (!playitem->asDataAppendedTo(data)) return nullptr;
        for (uint32_t copy = 0; copy < playitem->repeatCount(); ++copy)
            if (!playitem->appendCopy(data, TMDPlayitem::repeatedCopyConnectionCondition)) return nullptr;
        written += playitem->repeatCount() + 1;
        if (written > 0xFFFF) return nullptr;
    }
    const std::size_t subpathCount = countOfSubpaths();
    if (subpathCount > 0xFFFF) return nullptr;
    for (std::size_t i = 0; i < subpathCount; ++i)
        if (!objectInSubpathsAtIndex(i)->asDataAppendedTo(data)) return nullptr;

    const std::size_t markStart = data.size();
    const std::size_t markCount = countOfPlaymarks();
    if (markCount > 0xFFFF) return nullptr;
    data.u32be(static_cast<uint32_t>(2 + TMDPlaymark::recordLength * markCount));
    data.u16be(static_cast<uint16_t>(markCount));
    for (std::size_t i = 0; i < markCount; ++i)
        if (!objectInPlaymarksAtIndex(i)->asDataAppendedTo(data)) return nullptr;

    data.patchU32be(12, static_cast<uint32_t>(markStart));
    data.patchU32be(playlistStartAddress, static_cast<uint32_t>(markStart - playlistStartAddress - 4));
    data.patchU16be(64, static_cast<uint16_t>(written));
    data.patchU16be(66, static_cast<uint16_t>(subpathCount));
    if (!TMDExtensionSet::appendToFileData(extensionSet(), data, 16)) return nullptr;
    return std::make_shared<const TMBValue::Bytes>(data.take());
}
