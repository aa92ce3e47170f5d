#pragma once
// A clip information file (BDMV/CLIPINF/NNNNN.clpi): the clip's type, recording rate and packet
// count, ATC deltas and fonts, STC sequences, program streams and entry point maps, read from and
// written back to the file bytes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMBError.h"
#include "TMDClipAtcDelta.h"
#include "TMDClipSequence.h"
#include "TMDClipStream.h"
#include "TMDElementaryStream.h"
#include "TMDEntryPointMap.h"
#include "TMDExtensionSet.h"
#include "TMDFileObjectProtocol.h"
#include "TMDObject.h"

class TMDContent;
class TMDIGStream;

class TMDClipInfoFile : public TMDObject, public TMDFileObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDClipInfoFile, TMDObject)
public:
    static constexpr uint32_t versionNumber0200 = 0x30323030;
    // Application type whose clip carries fonts (text subtitles).
    static constexpr uint32_t fontApplicationType = 6;

    TMB_DECLARE_PROPERTY_READONLY(TMBValue, content)
    TMBRef<TMDContent> content() const;  // owner
    TMB_PROPERTY(uint32_t, clipNumber, ClipNumber)
    TMB_PROPERTY(uint32_t, versionNumber, VersionNumber)
    TMB_PROPERTY(uint32_t, applicationType, ApplicationType)
    TMB_PROPERTY(uint32_t, recordingRate, RecordingRate)
    TMB_PROPERTY(uint32_t, spnCount, SpnCount)
    TMB_ARRAY_PROPERTY(TMDClipAtcDelta, atcDeltas, AtcDeltas)
    TMB_ARRAY_PROPERTY(TMBValue, fontFileNumbers, FontFileNumbers)
    TMB_PROPERTY(uint32_t, offsetStcID, OffsetStcID)
    TMB_ARRAY_PROPERTY(TMDClipSequence, stcSequences, StcSequences)
    TMB_PROPERTY(uint32_t, programMapPid, ProgramMapPid)
    TMB_DICTIONARY_PROPERTY(TMDClipStream, clipStreams, ClipStreams)
    TMB_ARRAY_PROPERTY(TMDEntryPointMap, entryPointMaps, EntryPointMaps)
    // Decoded streams of the clip under their PID (not part of the file).
    TMB_DICTIONARY_PROPERTY(TMDElementaryStream, elementaryStreams, ElementaryStreams, TMBProperty::inverse("clipInfo"))
    TMB_OBJECT_PROPERTY(TMDExtensionSet, extensionSet, ExtensionSet)

    static TMBRef<TMDClipInfoFile> clipInfoFileWithRootObject(const TMBTransactionObject* rootObject);
    // Parses the file bytes; null on invalid data (error, when given, says what is wrong and names
    // the file).
    static TMBRef<TMDClipInfoFile> clipInfoFileWithFileNumber(uint32_t fileNumber, std::span<const uint8_t> data,
                                                              const TMBTransactionObject* rootObject,
                                                              TMBErrorRef* error = nullptr);
    // The whole file, or null when a record cannot be written.
    std::shared_ptr<const TMBValue::Bytes> asFileData() const override;

    // The decoded interactive graphics stream held under PID 0x1400, or none.
    TMBRef<TMDIGStream> igStream() const;
    // The program streams in ascending PID order.
    TMBValue::Array clipStreamsByPid() const;
    // Whether the file carries an entry point map for this application type.
    static bool hasEntryPointMap(uint32_t applicationType);

private:
    struct Addresses {
        uint32_t sequenceInfo = 0, programInfo = 0, cpi = 0, extension = 0;
        bool hasAtcDeltas = false;
    };
    bool readHeader(TMBByteReader& data, Addresses* addresses);
    bool readAtcDeltasAndFonts(TMBByteReader& data, bool hasAtcDeltas);
    bool readSequenceInfo(TMBByteReader& data);
    bool readProgramInfo(TMBByteReader& data, std::string* problem);
    bool readCpi(TMBByteReader& data);
    bool appendAtcDeltasAndFonts(TMBByteWriter& data) const;
    bool appendSequenceInfo(TMBByteWriter& data) const;
    bool appendProgramInfo(TMBByteWriter& data) const;
    bool appendCpi(TMBByteWriter& data) const;
};
