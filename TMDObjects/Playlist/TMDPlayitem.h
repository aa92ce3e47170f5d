#pragma once
// One play item of a playlist: a clip range with its angles, flags, still mode and stream number
// table. `repeatCount` asks the writer for that many extra copies in a row.
#include <cstdint>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMDDataObjectProtocol.h"
#include "TMDObject.h"
#include "TMDPlayitemClip.h"
#include "TMDPlayitemAudio2Stream.h"
#include "TMDPlayitemAudioStream.h"
#include "TMDPlayitemIGStream.h"
#include "TMDPlayitemStream.h"
#include "TMDPlayitemVideo2Stream.h"
#include "TMDPlayitemVideoStream.h"

class TMDPlaylistFile;

class TMDPlayitem : public TMDObject, public TMDDataObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDPlayitem, TMDObject)
public:
    static constexpr uint32_t maximumAngleCount = 9;
    // Connection condition of every copy after the first one of a repeated play item.
    static constexpr uint32_t repeatedCopyConnectionCondition = 5;

    TMB_DECLARE_PROPERTY_READONLY(TMBValue, playlistFile)
    TMBRef<TMDPlaylistFile> playlistFile() const;  // owner
    TMB_PROPERTY(uint32_t, repeatCount, RepeatCount)
    TMB_ARRAY_PROPERTY(TMDPlayitemClip, angles, Angles)
    TMB_PROPERTY(uint32_t, connectionCondition, ConnectionCondition)
    TMB_PROPERTY(uint32_t, inTime45KHz, InTime45KHz)
    TMB_PROPERTY(uint32_t, outTime45KHz, OutTime45KHz)
    TMB_PROPERTY(uint64_t, userOpMask, UserOpMask)
    TMB_PROPERTY(bool, isRandomAccess, IsRandomAccess)
    TMB_PROPERTY(uint32_t, stillMode, StillMode)
    TMB_PROPERTY(uint32_t, stillTimeSecs, StillTimeSecs)
    TMB_PROPERTY(bool, isDifferentAudios, IsDifferentAudios)
    TMB_PROPERTY(bool, isSeamlessAngleChange, IsSeamlessAngleChange)
    TMB_ARRAY_PROPERTY(TMDPlayitemVideoStream, video1Streams, Video1Streams, TMBProperty::inverse("playitem"))
    TMB_ARRAY_PROPERTY(TMDPlayitemAudioStream, audio1Streams, Audio1Streams, TMBProperty::inverse("playitem"))
    TMB_ARRAY_PROPERTY(TMDPlayitemStream, pgStreams, PgStreams, TMBProperty::inverse("playitem"))
    TMB_ARRAY_PROPERTY(TMDPlayitemIGStream, igStreams, IgStreams, TMBProperty::inverse("playitem"))
    TMB_ARRAY_PROPERTY(TMDPlayitemAudio2Stream, audio2Streams, Audio2Streams, TMBProperty::inverse("playitem"))
    TMB_ARRAY_PROPERTY(TMDPlayitemVideo2Stream, video2Streams, Video2Streams, TMBProperty::inverse("playitem"))
    TMB_ARRAY_PROPERTY(TMDPlayitemStream, pipPgStreams, PipPgStreams, TMBProperty::inverse("playitem"))

    // Stream numbers are 1-based per list; picture-in-picture subtitles follow the ordinary ones.
    uint32_t firstVideo1StreamNumber() const { return 1; }
    uint32_t firstVideo2StreamNumber() const { return 1; }
    uint32_t firstAudio1StreamNumber() const { return 1; }
    uint32_t firstAudio2StreamNumber() const { return 1; }
    uint32_t firstPgStreamNumber() const { return 1; }
    uint32_t firstIgStreamNumber() const { return 1; }
    uint32_t firstPipPgStreamNumber() const { return static_cast<uint32_t>(countOfPgStreams()) + 1; }

    // The main clip (angle 1), or null when the play item has no angle.
    TMBRef<TMDPlayitemClip> mainClip() const;
    // The stream list of one table of the stream number table.
    std::vector<TMBRef<TMDPlayitemStream>> streamsForTable(TMDPlayitemStream::Table table) const;

    static TMBRef<TMDPlayitem> playitemWithRootObject(const TMBTransactionObject* rootObject);
    // Reads one play item record at the reader's position and moves past it; null on bad data
    // (problem, when given, then names a stream coding type that was refused).
    static TMBRef<TMDPlayitem> playitemWithData(TMBByteReader& data, const TMBTransactionObject* rootObject,
                                                std::string* problem = nullptr);
    // Appends one copy with the play item's own connection condition.
    bool asDataAppendedTo(TMBByteWriter& data) const override;
    // Appends one copy with the given connection condition (repeated copies).
    bool appendCopy(TMBByteWriter& data, uint32_t connectionCondition) const;

private:
    bool readFields(TMBByteReader& record);
    bool readStreamTable(TMBByteReader& record, std::string* problem);
    bool appendStreamTable(TMBByteWriter& data) const;
};
