#pragma once
// The entry point map of one stream of a clip: coarse and fine entries that turn presentation times
// into source packet numbers. The entries are kept as native 32-bit words laid out as in the file.
#include <cstdint>
#include <memory>
#include <span>

#include "TMBByteReader.h"
#include "TMBByteWriter.h"
#include "TMDObject.h"

class TMDEntryPointMap : public TMDObject {
    TMB_TRANSACTION_CLASS(TMDEntryPointMap, TMDObject)
public:
    static constexpr std::size_t entryLength = 12;  // stream entry of the map header
    static constexpr std::size_t coarseEntryLength = 8;
    static constexpr std::size_t fineEntryLength = 4;
    static constexpr uint32_t maximumCoarseEntries = 0xFFFF;
    static constexpr uint32_t maximumFineEntries = 0x3FFFF;

    TMB_PROPERTY(uint32_t, streamPid, StreamPid)
    TMB_PROPERTY(uint32_t, streamType, StreamType)
    using Words = std::shared_ptr<const TMBValue::Bytes>;
    TMB_PROPERTY(Words, coarseEntryData, CoarseEntryData)
    TMB_PROPERTY(Words, fineEntryData, FineEntryData)

    static TMBRef<TMDEntryPointMap> entryPointMapWithRootObject(const TMBTransactionObject* rootObject);
    // Reads the 12-byte stream entry at the reader's position and the tables it addresses inside
    // `map` (the entry point map from its first byte); null when anything lies outside the map or the
    // fine references of the coarse entries are not ascending within the fine table.
    static TMBRef<TMDEntryPointMap> entryPointMapWithData(TMBByteReader& data, std::span<const uint8_t> map,
                                                          const TMBTransactionObject* rootObject);
    // The 12-byte stream entry with the given tables address; false when the counts do not fit.
    bool appendEntry(TMBByteWriter& data, uint32_t tablesAddress) const;
    // The fine table address word, the coarse entries and the fine entries, big-endian.
    void appendTables(TMBByteWriter& data) const;
    std::size_t tablesLength() const;

    std::size_t coarseEntryCount() const;
    std::size_t fineEntryCount() const;
    // Number of fine entries belonging to a coarse entry.
    std::size_t fineEntryCountForCoarseIndex(std::size_t coarseIndex) const;
    // The 33-bit PTS (90 kHz, low 9 bits zero) and the source packet number of a fine entry, the
    // fine index counted from the coarse entry's first fine entry. Indexes out of range are a
    // programming error.
    void getEntryPoint(std::size_t coarseIndex, std::size_t fineIndex, uint64_t* pts, uint32_t* packetNumber) const;

    // Coarse word 0: fine reference (bits 31-14) and coarse PTS (bits 13-0); word 1: packet number.
    uint32_t coarseWord(std::size_t coarseIndex, std::size_t word) const;
    uint32_t fineWord(std::size_t fineIndex) const;

private:
    uint32_t fineReference(std::size_t coarseIndex) const { return coarseWord(coarseIndex, 0) >> 14; }
    // The end of a coarse entry's fine entries (absolute fine index).
    std::size_t fineEnd(std::size_t coarseIndex) const;
};
