#pragma once
// A playlist file (BDMV/PLAYLIST/NNNNN.mpls): play items, sub-paths and marks, read from and written
// back to the file bytes. Repeat counts of play items are written as repeated copies.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMBError.h"
#include "TMDExtensionSet.h"
#include "TMDFileObjectProtocol.h"
#include "TMDObject.h"
#include "TMDPlayitem.h"
#include "TMDPlaymark.h"
#include "TMDSubpath.h"

class TMDContent;

class TMDPlaylistFile : public TMDObject, public TMDFileObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDPlaylistFile, TMDObject)
public:
    static constexpr uint32_t versionNumber0200 = 0x30323030;

    TMB_DECLARE_PROPERTY_READONLY(TMBValue, content)
    TMBRef<TMDContent> content() const;  // owner
    TMB_PROPERTY(uint32_t, playlistNumber, PlaylistNumber)
    TMB_PROPERTY(uint32_t, versionNumber, VersionNumber)
    TMB_OBJECT_PROPERTY(TMDExtensionSet, extensionSet, ExtensionSet)
    TMB_PROPERTY(uint32_t, playbackType, PlaybackType)
    TMB_PROPERTY(uint32_t, playbackCount, PlaybackCount)
    TMB_PROPERTY(uint64_t, userOpMask, UserOpMask)
    TMB_PROPERTY(bool, isRandomAccess, IsRandomAccess)
    TMB_PROPERTY(bool, usesAudioMixing, UsesAudioMixing)
    TMB_PROPERTY(bool, canLosslessAudioBypassMixer, CanLosslessAudioBypassMixer)
    TMB_ARRAY_PROPERTY(TMDPlayitem, playitems, Playitems, TMBProperty::inverse("playlistFile"))
    TMB_ARRAY_PROPERTY(TMDSubpath, subpaths, Subpaths, TMBProperty::inverse("playlistFile"))
    TMB_ARRAY_PROPERTY(TMDPlaymark, playmarks, Playmarks, TMBProperty::inverse("playlistFile"))

    // An empty playlist, version "0200".
    static TMBRef<TMDPlaylistFile> playlistFileWithRootObject(const TMBTransactionObject* rootObject);
    // Parses the file bytes; null on invalid data (error, when given, says what is wrong and names
    // the file).
    static TMBRef<TMDPlaylistFile> playlistFileWithFileNumber(uint32_t fileNumber, std::span<const uint8_t> data,
                                                              const TMBTransactionObject* rootObject,
                                                              TMBErrorRef* error = nullptr);
    // The whole file, or null when a record cannot be written.
    std::shared_ptr<const TMBValue::Bytes> asFileData() const override;

    // The position in the file of the first copy of the play item at a model index (the sum of
    // repeatCount + 1 over the play items before it). An index past the last play item keeps its
    // distance past the end, so invalid references stay invalid.
    uint32_t filePlayitemIndex(uint32_t playitemIndex) const;
    // The number of play items written to the file (copies included).
    uint32_t filePlayitemCount() const;

private:
    bool readHeader(TMBByteReader& data, uint32_t* playlistStart, uint32_t* markStart, uint32_t* extensionStart);
    bool readPlaylist(TMBByteReader& data, std::string* problem);
    bool readMarks(TMBByteReader& data, std::string* problem);
};
