/*
 * Reads and writes one play item: its main clip, times and flags, further angles, and a stream
 * table with seven lists. Reading runs readFields and then readStreamTable on the same record
 * reader, so the second depends on where the first stopped. Writing mirrors this in appendCopy and
 * appendStreamTable, with the table's length block nested in the item's. The table stores its
 * counts in one order and its entries in another, so both directions keep them in arrays indexed
 * by the table value.
 */
#include "TMDPlayitem.h"

#include <array>

#include "TMDPlaylistFile.h"

TMB_TRANSACTION_CLASS_DEFINE(TMDPlayitem)

namespace {

using Table = TMDPlayitemStream::Table;

// The order of the counts in the stream number table (bytes 4-10).
constexpr std::array<Table, 7> countOrder = {Table::Video1, Table::Audio1, Table::PG,  Table::IG,
                                             Table::Audio2, Table::Video2, Table::PipPG};
// The order of the entries after the counts.
constexpr std::array<Table, 7> entryOrder = {Table::Video1, Table::Audio1, Table::PG,    Table::PipPG,
                                             Table::IG,     Table::Audio2, Table::Video2};
// Entries start 16 bytes into the table, counted from its length field.
constexpr std::size_t streamTableEntriesStart = 16 - 2;
// Shares its byte with the connection condition, which takes the low four bits. It announces the
// angle count, the angle flags and the further clips.
constexpr uint8_t multiAngleBit = 0x10;

const char* tableKey(Table table) {
    switch (table) {
    case Table::Video1: return "video1Streams";
    case Table::Audio1: return "audio1Streams";
    case Table::PG: return "pgStreams";
    case Table::IG: return "igStreams";
    case Table::Audio2: return "audio2Streams";
    case Table::Video2: return "video2Streams";
    case Table::PipPG: return "pipPgStreams";
    }
    return "";
}

}  // namespace

TMBRef<TMDPlaylistFile> TMDPlayitem::playlistFile() const {
    return primitiveObjectForKey<TMDPlaylistFile>("playlistFile");
}

TMBRef<TMDPlayitem> TMDPlayitem::playitemWithRootObject(const TMBTransactionObject* rootObject) {
    return createWithRootObject<TMDPlayitem>(rootObject);
}

// The main clip is angle 0. The result is null without angles, so appendCopy checks the count
// before using it.
TMBRef<TMDPlayitemClip> TMDPlayitem::mainClip() const {
    return countOfAngles() ? objectInAnglesAtIndex(0) : nullptr;
}

namespace {
// Copies a typed stream range into references to the common base class, so that the seven lists
// can be handled by the same code.
template <class Stream>
std::vector<TMBRef<TMDPlayitemStream>> streamsOf(const TMBTransactionArrayRange<Stream>& streams) {
    return std::vector<TMBRef<TMDPlayitemStream>>(streams.begin(), streams.end());
}
}  // namespace

std::vector<TMBRef<TMDPlayitemStream>> TMDPlayitem::streamsForTable(Table table) const {
    switch (table) {
    case Table::Video1: return streamsOf(video1Streams());
    case Table::Audio1: return streamsOf(audio1Streams());
    case Table::PG: return streamsOf(pgStreams());
    case Table::IG: return streamsOf(igStreams());
    case Table::Audio2: return streamsOf(audio2Streams());
    case Table::Video2: return streamsOf(video2Streams());
    case Table::PipPG: return streamsOf(pipPgStreams());
    }
    return {};
}

TMBRef<TMDPlayitem> TMDPlayitem::playitemWithData(TMBByteReader& data, const TMBTransactionObject* rootObject,
                                                  std::string* problem) {
    const uint16_t length = data.u16be();
    // Fields are read through a reader limited to the item's own length, so a damaged item cannot
    // take bytes from the one after it.
    TMBByteReader record = data.subReader(length);
    if (!data.ok() || length == 0) return nullptr;
    TMBRef<TMDPlayitem> playitem = playitemWithRootObject(rootObject);
    if (!playitem->readFields(record) || !playitem->readStreamTable(record, problem)) return nullptr;
    return playitem;
}

bool TMDPlayitem::readFields(TMBByteReader& record) {
    uint32_t clipNumber = 0;
    if (!TMDPlayitemClip::readClipName(record, &clipNumber)) return false;
    record.skip(1);
    const uint8_t flags = record.u8();
    const uint8_t stcID = record.u8();
    // The record has no field for the repeat count, so it starts at 0.
    setPrimitiveRepeatCount(0);
    setPrimitiveConnectionCondition(flags & 0x0F);
    setPrimitiveInTime45KHz(record.u32be());
    setPrimitiveOutTime45KHz(record.u32be());
    setPrimitiveUserOpMask(record.u64be());
    setPrimitiveIsRandomAccess((record.u8() & 0x80) != 0);
    setPrimitiveStillMode(record.u8());
    setPrimitiveStillTimeSecs(record.u16be());
    // The first angle comes from the clip name and STC id at the head of the record; further
    // angles have records of their own.
    std::vector<TMBRef<TMDPlayitemClip>> angles{TMDPlayitemClip::playitemClipWithClipNumber(clipNumber, stcID, this)};
    if (flags & multiAngleBit) {
        const uint8_t angleCount = record.u8();
        const uint8_t angleFlags = record.u8();
        if (angleCount > maximumAngleCount) return false;
        setPrimitiveIsDifferentAudios((angleFlags & 0x02) != 0);
        setPrimitiveIsSeamlessAngleChange((angleFlags & 0x01) != 0);
        // The stored count includes the main clip, so the loop starts at 1: a count of 3 reads two
        // more clips, and 0 or 1 reads none.
        for (uint8_t i = 1; i < angleCount; ++i) {
            TMBRef<TMDPlayitemClip> angle = TMDPlayitemClip::playitemClipWithData(record, this);
            if (!angle) return false;
            angles.push_back(angle);
        }
    }
    setAngles(angles);
    // Catches fields that ran past the record's end, as the single reads above are not checked.
    return record.ok();
}

bool TMDPlayitem::readStreamTable(TMBByteReader& record, std::string* problem) {
    const uint16_t length = record.u16be();
    TMBByteReader entries = record.subReader(length);
    if (!record.ok() || length == 0) return false;
    entries.skip(2);
    std::array<uint8_t, 7> counts{};
    // Stored by table value, not by position, because the entries follow in a different order.
    // This relies on the table values lying between 0 and 6.
    for (Table table : countOrder) counts[static_cast<std::size_t>(table)] = entries.u8();
    // Skips the 5 bytes after the counts: 2 reserved bytes, 7 counts and these 5 make 14, or 16
    // with the length field.
    if (!entries.seek(streamTableEntriesStart)) return false;
    const std::size_t pgCount = counts[static_cast<std::size_t>(Table::PG)];
    // PG and picture-in-picture PG entries lie next to each other and are read in one run. With 2
    // and 1 of them, entries 0 and 1 go to the PG list and entry 2 to the other.
    const std::size_t subtitleCount = pgCount + counts[static_cast<std::size_t>(Table::PipPG)];
    for (Table kind : entryOrder) {
        if (kind == Table::PipPG) continue;  // read together with the PG list
        const std::size_t count = kind == Table::PG ? subtitleCount : counts[static_cast<std::size_t>(kind)];
        TMBValue::Array streams, pipStreams;
        for (std::size_t i = 0; i < count; ++i) {
            const Table table = kind == Table::PG && i >= pgCount ? Table::PipPG : kind;
            TMBRef<TMDPlayitemStream> stream = TMDPlayitemStream::streamWithData(entries, table, this, problem);
            if (!stream) return false;
            (table == Table::PipPG ? pipStreams : streams).push_back(TMBValue(stream));
        }
        // Lists are stored even when their count is 0, so a table that was read in full leaves
        // none of the seven unassigned.
        setPrimitiveValue(TMBValue(streams), tableKey(kind));
        if (kind == Table::PG) setPrimitiveValue(TMBValue(pipStreams), tableKey(Table::PipPG));
    }
    return true;
}

bool TMDPlayitem::asDataAppendedTo(TMBByteWriter& data) const {
    return appendCopy(data, connectionCondition());
}

// The condition is a parameter, so an item can be written with a connection condition other than
// its stored one.
bool TMDPlayitem::appendCopy(TMBByteWriter& data, uint32_t condition) const {
    const std::size_t angleCount = countOfAngles();
    if (angleCount == 0 || angleCount > maximumAngleCount) return false;
    auto record = data.lengthBlock(TMBByteWriter::LengthWidth::Bits16);
    TMBRef<TMDPlayitemClip> main = mainClip();
    if (!TMDPlayitemClip::appendClipName(data, main->clipNumber())) return false;
    data.u8(0);
    // Two angles with condition 5 give 0x10 | 0x05 = 0x15. The bit has to agree with the angle
    // block below, since readFields decides by it whether to read that block.
    data.u8(static_cast<uint8_t>((angleCount > 1 ? multiAngleBit : 0) | (condition & 0x0F)));
    data.u8(static_cast<uint8_t>(main->stcID()));
    data.u32be(inTime45KHz());
    data.u32be(outTime45KHz());
    data.u64be(userOpMask());
    data.u8(isRandomAccess() ? 0x80 : 0);
    data.u8(static_cast<uint8_t>(stillMode()));
    data.u16be(static_cast<uint16_t>(stillTimeSecs()));
    if (angleCount > 1) {
        data.u8(static_cast<uint8_t>(angleCount));
        data.u8(static_cast<uint8_t>((isDifferentAudios() ? 0x02 : 0) | (isSeamlessAngleChange() ? 0x01 : 0)));
        for (std::size_t i = 1; i < angleCount; ++i)
            if (!objectInAnglesAtIndex(i)->asDataAppendedTo(data)) return false;
    }
    // The stream table counts towards the item's length, so its block is closed inside
    // appendStreamTable before the record's own.
    return appendStreamTable(data) && record.close();
}

bool TMDPlayitem::appendStreamTable(TMBByteWriter& data) const {
    auto table = data.lengthBlock(TMBByteWriter::LengthWidth::Bits16);
    data.u16be(0);
    // The lists are fetched once and kept, so the counts written first match the entries written
    // later in the other order.
    std::array<std::vector<TMBRef<TMDPlayitemStream>>, 7> lists;
    for (Table table : countOrder) {
        std::vector<TMBRef<TMDPlayitemStream>>& list = lists[static_cast<std::size_t>(table)];
        list = streamsForTable(table);
        // A count has a single byte, so a list of 256 streams cannot be written.
        if (list.size() > 0xFF) return false;
        data.u8(static_cast<uint8_t>(list.size()));
    }
    // Fills the table up to the 14 bytes after which readStreamTable expects the first entry.
    data.zeros(5);
    for (Table table : entryOrder) {
        for (const TMBRef<TMDPlayitemStream>& stream : lists[static_cast<std::size_t>(table)]) {
            // A null stream, or one whose kind does not suit the list it is in, makes the whole
            // item fail.
            if (!stream || !stream->isKindForTable(table) || !stream->asDataAppendedTo(data)) return false;
        }
    }
    return table.close();
}
