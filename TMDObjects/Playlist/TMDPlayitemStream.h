#pragma once
// One entry of a play item's stream number table: how the stream is reached (entry type, PID,
// sub-path and clip indexes), its coding type and language. The kinds add their attributes.
#include <cstdint>
#include <span>
#include <string>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMDDataObjectProtocol.h"
#include "TMDObject.h"

class TMDPlayitem;

class TMDPlayitemStream : public TMDObject, public TMDDataObjectProtocol {
    TMB_TRANSACTION_CLASS(TMDPlayitemStream, TMDObject)
public:
    // The seven lists of the stream number table, in the order the table counts them.
    enum class Table { Video1, Audio1, PG, IG, Audio2, Video2, PipPG };
    static constexpr std::size_t entryLength = 16;  // stream entry (10) + coding attributes (6)
    static constexpr std::size_t attributesLength = 4;
    static constexpr std::size_t languageLength = 3;
    using Attributes = std::span<const uint8_t, attributesLength>;
    using MutableAttributes = std::span<uint8_t, attributesLength>;
    using LanguageBytes = std::span<const uint8_t, languageLength>;
    using MutableLanguageBytes = std::span<uint8_t, languageLength>;

    TMB_DECLARE_PROPERTY_READONLY(TMBValue, playitem)
    TMBRef<TMDPlayitem> playitem() const;  // owner
    TMB_PROPERTY(uint32_t, entryType, EntryType)
    TMB_PROPERTY(uint32_t, streamPid, StreamPid)
    TMB_PROPERTY(uint32_t, subpathIndex, SubpathIndex)
    TMB_PROPERTY(uint32_t, subpathClipIndex, SubpathClipIndex)
    TMB_PROPERTY(uint32_t, streamCodingType, StreamCodingType)
    TMB_PROPERTY(std::string, languageCode, LanguageCode)

    // Whether the coding type may stand in the table (PG and picture-in-picture PG lists take PG
    // and text subtitle streams).
    static bool isAcceptedCodingType(Table table, uint32_t codingType);
    // Reads one entry of the table at the reader's position, choosing the kind from the table and
    // the coding type; null on bad data or a coding type the table does not accept (problem, when
    // given, then names the type; the reader is failed at it).
    static TMBRef<TMDPlayitemStream> streamWithData(TMBByteReader& data, Table table,
                                                    const TMBTransactionObject* rootObject,
                                                    std::string* problem = nullptr);
    // Why the table refuses the coding type: not a BD-ROM type, or one of another list.
    static std::string refusalText(Table table, uint32_t codingType);
    // Whether this object is of the exact kind that the table holds for its coding type.
    bool isKindForTable(Table table) const;

    bool asDataAppendedTo(TMBByteWriter& data) const override;

protected:
    // Attribute bytes 12-15 of the entry.
    virtual void takeAttributes(Attributes attributes) = 0;
    virtual bool getAttributes(MutableAttributes attributes) const = 0;
    // Data that follows the entry (reference lists of the secondary streams).
    virtual bool readTrailer(TMBByteReader& data) { return true; }
    virtual bool appendTrailer(TMBByteWriter& data) const { return true; }

    bool readEntry(TMBByteReader& data);
    // The language code into three bytes; false when it is not three ASCII characters.
    bool getLanguageBytes(MutableLanguageBytes bytes) const;
    void takeLanguageBytes(LanguageBytes bytes);

    // Reference lists: a count byte, a reserved byte, one byte per stream number minus 1, padded to
    // an even number of reference bytes.
    static bool readStreamNumbers(TMBByteReader& data, TMBValue::Array* numbers);
    static bool appendStreamNumbers(TMBByteWriter& data, const TMBTransactionArrayRange<TMBValue>& numbers);
};
