/*
 * Parses one stream's coarse and fine entry tables out of a clip's map, answers lookups on them
 * and writes them back. Reading turns big-endian words into native ones and checks the coarse
 * references before an object exists. Lookups join a coarse entry, which holds the high bits, with
 * a fine entry, which holds the low bits. Writing takes two steps, the stream entry and then the
 * tables, and the caller must place the tables at the address it put in the entry.
 */
#include "TMDEntryPointMap.h"

#include <algorithm>
#include <cstring>

#include "TMBFailure.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDEntryPointMap)

namespace {

TMDEntryPointMap::Words nativeWords(TMBByteReader& data, std::size_t count) {
    // Checking the length before allocating keeps a large count in a short map from reserving
    // memory. A count of zero gives an empty buffer, not null.
    if (!data.require(count * 4)) return nullptr;
    auto bytes = std::make_shared<TMBValue::Bytes>(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t word = data.u32be();
        std::memcpy(bytes->data() + i * 4, &word, 4);
    }
    return bytes;
}

std::size_t byteCount(const TMDEntryPointMap::Words& words) {
    return words ? words->size() : 0;
}

// Does no range or null check, so callers must have compared the index with the entry count first.
uint32_t nativeWord(const TMDEntryPointMap::Words& words, std::size_t index) {
    uint32_t word = 0;
    std::memcpy(&word, words->data() + index * 4, 4);
    return word;
}

}  // namespace

TMBRef<TMDEntryPointMap> TMDEntryPointMap::entryPointMapWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDEntryPointMap>(rootObject);
}

TMBRef<TMDEntryPointMap> TMDEntryPointMap::entryPointMapWithData(TMBByteReader& data, std::span<const uint8_t> map,
                                                                 const TMBTransactionObject* rootObject) {
    const uint16_t pid = data.u16be();
    const uint16_t high = data.u16be();
    const uint32_t low = data.u32be();
    const uint32_t tablesAddress = data.u32be();
    if (!data.ok()) return nullptr;
    // The 16-bit coarse count straddles both words. With high 0x0005 and low 0x000C0010 the type
    // is 1, the coarse count is 1 << 14 | 3 = 16387 and the fine count is 16.
    const uint32_t streamType = (high >> 2) & 0x0F;
    const uint32_t coarseCount = (static_cast<uint32_t>(high & 0x03) << 14) | (low >> 18);
    const uint32_t fineCount = low & 0x3FFFF;

    TMBByteReader tables(map);
    if (!tables.seek(tablesAddress)) return nullptr;
    const uint32_t fineAddress = tables.u32be();
    Words coarse = nativeWords(tables, 2 * static_cast<std::size_t>(coarseCount));
    // The fine address is relative to the tables address, not to the map. Comparing it with the
    // space left after that address keeps the sum within the map.
    if (!tables.ok() || fineAddress > map.size() - tablesAddress || !tables.seek(tablesAddress + fineAddress))
        return nullptr;
    Words fine = nativeWords(tables, fineCount);
    if (!tables.ok()) return nullptr;

    uint32_t previous = 0;
    for (uint32_t i = 0; i < coarseCount; ++i) {
        const uint32_t reference = nativeWord(coarse, 2 * i) >> 14;
        // Equal neighbours are accepted and mean a coarse entry without fine entries; a reference
        // equal to fineCount is likewise an empty range at the end.
        if (reference < previous || reference > fineCount) return nullptr;
        previous = reference;
    }
    TMBRef<TMDEntryPointMap> entryPointMap = entryPointMapWithRootObject(rootObject);
    entryPointMap->setPrimitiveStreamPid(pid);
    entryPointMap->setPrimitiveStreamType(streamType);
    entryPointMap->setPrimitiveCoarseEntryData(coarse);
    entryPointMap->setPrimitiveFineEntryData(fine);
    return entryPointMap;
}

bool TMDEntryPointMap::appendEntry(TMBByteWriter& data, uint32_t tablesAddress) const {
    const std::size_t coarseCount = coarseEntryCount();
    const std::size_t fineCount = fineEntryCount();
    // Checked before the first write, so a false result leaves the writer untouched.
    if (coarseCount > maximumCoarseEntries || fineCount > maximumFineEntries) return false;
    data.u16be(static_cast<uint16_t>(streamPid()));
    data.u16be(static_cast<uint16_t>((streamType() & 0x0F) << 2 | coarseCount >> 14));
    data.u32be(static_cast<uint32_t>((coarseCount & 0x3FFF) << 18 | fineCount));
    data.u32be(tablesAddress);
    return true;
}

void TMDEntryPointMap::appendTables(TMBByteWriter& data) const {
    // The fine table follows this word and the coarse entries: with 3 coarse entries its address
    // is 4 + 8 * 3 = 28.
    data.u32be(static_cast<uint32_t>(4 + coarseEntryLength * coarseEntryCount()));
    const Words coarse = coarseEntryData();
    for (std::size_t i = 0, n = 2 * coarseEntryCount(); i < n; ++i) data.u32be(nativeWord(coarse, i));
    for (std::size_t i = 0, n = fineEntryCount(); i < n; ++i) data.u32be(fineWord(i));
}

// Must match what appendTables writes, for example 4 + 24 + 40 = 68 bytes for 3 coarse and 10 fine
// entries.
std::size_t TMDEntryPointMap::tablesLength() const {
    return 4 + coarseEntryLength * coarseEntryCount() + fineEntryLength * fineEntryCount();
}

std::size_t TMDEntryPointMap::coarseEntryCount() const {
    return byteCount(coarseEntryData()) / coarseEntryLength;
}

std::size_t TMDEntryPointMap::fineEntryCount() const {
    return byteCount(fineEntryData()) / fineEntryLength;
}

uint32_t TMDEntryPointMap::coarseWord(std::size_t coarseIndex, std::size_t word) const {
    if (coarseIndex >= coarseEntryCount() || word > 1)
        TMB_FAIL("TMDEntryPointMap", "coarseWord", "Invalid coarse index for entry point map");
    return nativeWord(coarseEntryData(), 2 * coarseIndex + word);
}

uint32_t TMDEntryPointMap::fineWord(std::size_t fineIndex) const {
    if (fineIndex >= fineEntryCount()) TMB_FAIL("TMDEntryPointMap", "fineWord", "Invalid fine index for entry point map");
    return nativeWord(fineEntryData(), fineIndex);
}

// A coarse entry's range ends where the next one starts, and the last one runs to the end of the
// table: references 0 and 5 with 12 fine entries give ends 5 and 12. Clamping to at least the
// entry's own reference keeps the subtraction in fineEntryCountForCoarseIndex from wrapping.
std::size_t TMDEntryPointMap::fineEnd(std::size_t coarseIndex) const {
    const std::size_t end = coarseIndex + 1 < coarseEntryCount() ? fineReference(coarseIndex + 1) : fineEntryCount();
    return std::max<std::size_t>(std::min(end, fineEntryCount()), fineReference(coarseIndex));
}

std::size_t TMDEntryPointMap::fineEntryCountForCoarseIndex(std::size_t coarseIndex) const {
    if (coarseIndex >= coarseEntryCount())
        TMB_FAIL("TMDEntryPointMap", "fineEntryCountForCoarseIndex:", "Invalid coarse index for entry point map");
    return fineEnd(coarseIndex) - fineReference(coarseIndex);
}

void TMDEntryPointMap::getEntryPoint(std::size_t coarseIndex, std::size_t fineIndex, uint64_t* pts,
                                     uint32_t* packetNumber) const {
    static const char* operation = "getEntryPointWithCoarseIndex:fineIndex:pts:packetNumber:";
    if (coarseIndex >= coarseEntryCount()) TMB_FAIL("TMDEntryPointMap", operation, "Invalid coarse index for entry point map");
    const std::size_t absolute = fineReference(coarseIndex) + fineIndex;
    // The first test stops a huge fineIndex whose sum with the reference would wrap round to a
    // small value.
    if (fineIndex >= fineEntryCount() || absolute >= fineEnd(coarseIndex))
        TMB_FAIL("TMDEntryPointMap", operation, "Invalid fine index for entry point map");
    const uint32_t coarse = coarseWord(coarseIndex, 0);
    const uint32_t fine = fineWord(absolute);
    // Coarse PTS bits 13-1 are PTS bits 32-20 (bit 0 overlaps the fine PTS); fine PTS is PTS bits 19-9.
    if (pts) *pts = static_cast<uint64_t>(coarse & 0x3FFE) << 19 | static_cast<uint64_t>((fine >> 17) & 0x7FF) << 9;
    // The coarse word supplies bits 31-17 and the fine word bits 16-0: coarse 0x00023456 with fine
    // bits 0x00100 gives 0x00020100. Either output pointer may be null.
    if (packetNumber) *packetNumber = (coarseWord(coarseIndex, 1) & ~0x1FFFFu) | (fine & 0x1FFFF);
}
