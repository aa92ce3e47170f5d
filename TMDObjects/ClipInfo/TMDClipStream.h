#pragma once
// One elementary stream of a clip's program: PID, coding type, language and ISRC, with its 24-byte
// record in the program info of a clip information file. The kinds add their coding attributes.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMDDataObjectProtocol.h"
#include "TMDObject.h"

class TMDClipStream : public TMDObject, public TMDDataObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDClipStream, TMDObject)
public:
    static constexpr std::size_t recordLength = 24;
    static constexpr uint8_t codingInfoLength = 21;
    static constexpr std::size_t languageLength = 3;
    static constexpr std::size_t isrcOffset = 8;
    static constexpr std::size_t isrcLength = 12;
    using Record = std::span<const uint8_t, recordLength>;
    using MutableRecord = std::span<uint8_t, recordLength>;
    using LanguageBytes = std::span<const uint8_t, languageLength>;
    using MutableLanguageBytes = std::span<uint8_t, languageLength>;

    TMB_PROPERTY(uint32_t, streamPid, StreamPid)
    TMB_PROPERTY(uint32_t, streamCodingType, StreamCodingType)
    TMB_PROPERTY(std::string, languageCode, LanguageCode)
    TMB_PROPERTY(std::string, isrc, Isrc)

    // Reads one 24-byte record, choosing the kind by coding type; null on bad data or a coding type
    // that is not a BD-ROM one (problem, when given, then names it). The reader is failed at the
    // refused field.
    static TMBRef<TMDClipStream> clipStreamWithData(TMBByteReader& data, const TMBTransactionObject* rootObject,
                                                    std::string* problem = nullptr);
    bool asDataAppendedTo(TMBByteWriter& data) const override;

    void getLanguageCodeFromBytes(LanguageBytes bytes);
    bool getLanguageCodeIntoBytes(MutableLanguageBytes bytes) const;
    void getIsrcFromBytes(std::span<const uint8_t, isrcLength> bytes);
    bool getIsrcIntoBytes(std::span<uint8_t, isrcLength> bytes) const;

protected:
    // The coding attributes, bytes 4-23 of the record.
    virtual void takeAttributes(Record record) = 0;
    virtual bool getAttributes(MutableRecord record) const = 0;
};
