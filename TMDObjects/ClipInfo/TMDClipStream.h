#pragma once
// One elementary stream of a clip's program: PID, coding type, language and ISRC, with its 24-byte
// record in the program info of a clip information file. The kinds add their coding attributes.
#include <cstdint>
#include <memory>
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

    TMB_PROPERTY(uint32_t, streamPid, StreamPid)
    TMB_PROPERTY(uint32_t, streamCodingType, StreamCodingType)
    TMB_PROPERTY(std::string, languageCode, LanguageCode)
    TMB_PROPERTY(std::string, isrc, Isrc)

    // Reads one 24-byte record, choosing the kind by coding type; null on bad data or an unknown
    // coding type.
    static TMBRef<TMDClipStream> clipStreamWithData(TMBByteReader& data, const TMBTransactionObject* rootObject);
    bool asDataAppendedTo(TMBByteWriter& data) const override;

    void getLanguageCodeFromBytes(const uint8_t* bytes);
    bool getLanguageCodeIntoBytes(uint8_t* bytes) const;
    void getIsrcFromBytes(const uint8_t* bytes);
    bool getIsrcIntoBytes(uint8_t* bytes) const;

protected:
    // Bytes 4-23 of the record (the coding attributes).
    virtual void takeAttributes(const uint8_t* record) = 0;
    virtual bool getAttributes(uint8_t* record) const = 0;
};
