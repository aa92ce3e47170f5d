/*
 * Copies the playlists and clips of a TMDContent into a plain value tree and renders that tree as
 * ordered JSON or as text. ofContent must run first: it fixes the ascending file order and fills
 * the playlists and clips lists, which the const output methods then walk without going back to
 * the content. Because both forms read the same lists, they describe the same state. Text output
 * additionally asks TMDObject for the names of clip and stream types. The stream table array ties
 * the two halves together, as filling and JSON output share its indexes.
 */
#include "TMJPlaylistSummary.h"

#include <algorithm>

#include "TMBFormat.h"
#include "TMDClipInfoFile.h"
#include "TMDContent.h"
#include "TMDPlaylistFile.h"

using Json = nlohmann::ordered_json;

namespace {

using Table = TMDPlayitemStream::Table;
// The type is tested when text is made, not when the summary is filled, so marks of other types
// still reach the JSON.
constexpr uint32_t chapterMarkType = 1;

// The stream tables of a play item with their JSON names, in the summary's order.
constexpr std::pair<const char*, Table> streamTables[TMJPlaylistSummary::tableCount] = {
    {"video", Table::Video1}, {"audio", Table::Audio1}, {"pg", Table::PG}, {"ig", Table::IG},
    {"secondaryVideo", Table::Video2}, {"secondaryAudio", Table::Audio2}, {"pipPg", Table::PipPG}};

// The dictionary's keys (file numbers) in ascending order.
std::vector<uint32_t> sortedNumbers(const TMBValue::Array& keys) {
    // This order becomes the order of the summary's lists, and the output methods do not sort
    // again.
    std::vector<uint32_t> numbers;
    for (const TMBValue& key : keys) numbers.push_back(static_cast<uint32_t>(key.uint64Value()));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

TMJPlaylistSummary::PlayItem playItemOf(const TMDPlayitem& item) {
    TMJPlaylistSummary::PlayItem summary;
    // clip and stcId are set together or both stay empty, which later gives null in JSON and
    // "none" in text.
    if (TMBRef<TMDPlayitemClip> main = item.mainClip()) {
        summary.clip = main->clipNumber();
        summary.stcId = main->stcID();
    }
    summary.in45KHz = item.inTime45KHz();
    summary.out45KHz = item.outTime45KHz();
    summary.connectionCondition = item.connectionCondition();
    summary.repeatCount = item.repeatCount();
    // Skips index 0, so angleClips holds the additional angles alone; playlistText adds the one
    // back when it prints the count.
    for (std::size_t i = 1, count = item.countOfAngles(); i < count; ++i) summary.angleClips.push_back(item.objectInAnglesAtIndex(i)->clipNumber());
    // The position in streamTables is also the index into summary.streams. streamsJson pairs the
    // same index with the JSON name, so both must keep using this one array.
    for (std::size_t table = 0; table < TMJPlaylistSummary::tableCount; ++table)
        for (const TMBRef<TMDPlayitemStream>& stream : item.streamsForTable(streamTables[table].second))
            summary.streams[table].push_back({stream->streamPid(), stream->streamCodingType(), stream->languageCode()});
    return summary;
}

TMJPlaylistSummary::Subpath subpathOf(const TMDSubpath& subpath) {
    // Members are set by position, so the order must match the declaration of Subpath; the empty
    // list is filled below.
    TMJPlaylistSummary::Subpath summary{subpath.subpathType(), subpath.isRepeat(), {}};
    for (std::size_t i = 0, count = subpath.countOfSubPlayitems(); i < count; ++i) {
        TMBRef<TMDSubPlayitem> item = subpath.objectInSubPlayitemsAtIndex(i);
        TMJPlaylistSummary::SubPlayItem itemSummary;
        // The first clip is taken as the item's clip. Without clips the optional stays empty and
        // the lookup at index 0 is avoided.
        if (item->countOfClips()) itemSummary.clip = item->objectInClipsAtIndex(0)->clipNumber();
        itemSummary.in45KHz = item->inTime45KHz();
        itemSummary.out45KHz = item->outTime45KHz();
        itemSummary.syncPlayItem = item->syncPlayitemIndex();
        itemSummary.syncStart45KHz = item->syncPlayitemTime45KHz();
        summary.items.push_back(itemSummary);
    }
    return summary;
}

TMJPlaylistSummary::Playlist playlistOf(uint32_t number, const TMDPlaylistFile& playlist) {
    TMJPlaylistSummary::Playlist summary;
    summary.number = number;
    for (std::size_t i = 0, count = playlist.countOfPlayitems(); i < count; ++i) summary.items.push_back(playItemOf(*playlist.objectInPlayitemsAtIndex(i)));
    for (std::size_t i = 0, count = playlist.countOfSubpaths(); i < count; ++i) summary.subpaths.push_back(subpathOf(*playlist.objectInSubpathsAtIndex(i)));
    for (std::size_t i = 0, count = playlist.countOfPlaymarks(); i < count; ++i) {
        TMBRef<TMDPlaymark> mark = playlist.objectInPlaymarksAtIndex(i);
        // The play item index is stored as found, without checking it against the items;
        // chapterText handles an index beyond the end.
        summary.marks.push_back({mark->playmarkType(), mark->playitemIndex(), mark->playmarkTime45KHz(), mark->playmarkDuration45KHz()});
    }
    return summary;
}

TMJPlaylistSummary::Clip clipOf(uint32_t number, const TMDClipInfoFile& clipInfo) {
    // Positional as well: number, application type, recording rate and packet count, then the two
    // lists that the loops below fill.
    TMJPlaylistSummary::Clip summary{number, clipInfo.applicationType(), clipInfo.recordingRate(), clipInfo.spnCount(), {}, {}};
    for (const TMBValue& value : clipInfo.clipStreamsByPid()) {
        TMBRef<TMDClipStream> stream = value.object<TMDClipStream>();
        // The language is kept for clipText; clipJson does not write it.
        summary.streams.push_back({stream->streamPid(), stream->streamCodingType(), stream->languageCode()});
    }
    for (std::size_t i = 0, count = clipInfo.countOfEntryPointMaps(); i < count; ++i) {
        TMBRef<TMDEntryPointMap> map = clipInfo.objectInEntryPointMapsAtIndex(i);
        summary.entryPoints.push_back({map->streamPid(), map->coarseEntryCount(), map->fineEntryCount()});
    }
    return summary;
}

// Each arm is converted to Json so that the conditional has one type. A missing value becomes an
// explicit null, which keeps the key present in the output.
Json optionalJson(const std::optional<uint32_t>& value) { return value ? Json(*value) : Json(nullptr); }

Json streamsJson(const TMJPlaylistSummary::PlayItem& item) {
    Json json = Json::object();
    // Visits the tables in array order, so the keys come out in that order, and a table without
    // streams yields an empty array instead of a missing key.
    for (std::size_t table = 0; table < TMJPlaylistSummary::tableCount; ++table) {
        Json list = Json::array();
        for (const TMJPlaylistSummary::Stream& stream : item.streams[table]) {
            Json streamJson{{"pid", stream.pid}, {"codingType", stream.codingType}};
            // An absent language is shown by leaving the key out, unlike a missing clip, which is
            // written as null.
            if (!stream.language.empty()) streamJson["language"] = stream.language;
            list.push_back(streamJson);
        }
        json[streamTables[table].first] = list;
    }
    return json;
}

Json playItemJson(const TMJPlaylistSummary::PlayItem& item) {
    return Json{{"clip", optionalJson(item.clip)},
                {"stcId", optionalJson(item.stcId)},
                {"in45k", item.in45KHz},
                {"out45k", item.out45KHz},
                {"connectionCondition", item.connectionCondition},
                {"repeatCount", item.repeatCount},
                {"angles", item.angleClips},
                {"streams", streamsJson(item)}};
}

// An empty sub-path still carries a subPlayItems key, because the list starts as an array and not
// as null.
Json subpathJson(const TMJPlaylistSummary::Subpath& subpath) {
    Json items = Json::array();
    for (const TMJPlaylistSummary::SubPlayItem& item : subpath.items)
        items.push_back(Json{{"clip", optionalJson(item.clip)},
                             {"in45k", item.in45KHz},
                             {"out45k", item.out45KHz},
                             {"syncPlayItem", item.syncPlayItem},
                             {"syncStart45k", item.syncStart45KHz}});
    return Json{{"type", subpath.type}, {"repeat", subpath.repeat}, {"subPlayItems", items}};
}

Json playlistJson(const TMJPlaylistSummary::Playlist& playlist) {
    Json items = Json::array(), subpaths = Json::array(), marks = Json::array();
    for (const TMJPlaylistSummary::PlayItem& item : playlist.items) items.push_back(playItemJson(item));
    for (const TMJPlaylistSummary::Subpath& subpath : playlist.subpaths) subpaths.push_back(subpathJson(subpath));
    // Times stay in 45 kHz ticks, and time45k is the mark's own time, not the playlist position
    // that chapterText works out.
    for (const TMJPlaylistSummary::Mark& mark : playlist.marks)
        marks.push_back(Json{{"type", mark.type}, {"playItem", mark.playItem}, {"time45k", mark.time45KHz}, {"duration45k", mark.duration45KHz}});
    return Json{{"number", playlist.number}, {"playItems", items}, {"subpaths", subpaths}, {"marks", marks}};
}

Json clipJson(const TMJPlaylistSummary::Clip& clip) {
    Json streams = Json::array(), entryPoints = Json::array();
    for (const TMJPlaylistSummary::Stream& stream : clip.streams) streams.push_back(Json{{"pid", stream.pid}, {"codingType", stream.codingType}});
    for (const TMJPlaylistSummary::EntryPointMap& map : clip.entryPoints)
        entryPoints.push_back(Json{{"pid", map.pid}, {"coarseCount", map.coarseCount}, {"fineCount", map.fineCount}});
    return Json{{"number", clip.number},
                {"applicationType", clip.applicationType},
                {"recordingRate", clip.recordingRate},
                {"packetCount", clip.packetCount},
                {"streams", streams},
                {"entryPoints", entryPoints}};
}

// A 45 kHz time as hh:mm:ss.fff.
std::string timeText(uint64_t time45KHz) {
    // Whole milliseconds are taken first and the rest is dropped, so the fields below are cut from
    // one number and cannot disagree. 162067500 gives 3601500 ms: 1 hour, 60 % 60 = 0 minutes,
    // 3601 % 60 = 1 second and 500 ms, printed as 01:00:01.500.
    const uint64_t milliseconds = time45KHz / 45;
    return TMBFormat("%.2lu:%.2lu:%.2lu.%.3lu", milliseconds / 3600000, milliseconds / 60000 % 60, milliseconds / 1000 % 60,
                     milliseconds % 1000);
}

// Returns a copy, so the result does not depend on the life of a fallback built in the call.
std::string nameOr(const std::optional<std::string>& name, const std::string& fallback) { return name ? *name : fallback; }

// A chapter's position on the playlist's own time line: the play items before it, then its offset
// into its own play item (copies of repeated play items included).
std::string chapterText(const TMJPlaylistSummary::Playlist& playlist, const TMJPlaylistSummary::Mark& mark) {
    const std::size_t index = mark.playItem;
    // An index equal to the number of items is already out of range. Returning here keeps the loop
    // and the access after it within the list, and the text still reports the mark's raw time.
    if (index >= playlist.items.size())
        return TMBFormat("at %@ on play item %lu, which the playlist does not have", timeText(mark.time45KHz), index);
    // Example for a mark on item 2: item 0 lasts 2700000 ticks and plays once, item 1 lasts 450000
    // and has repeat count 1, so start is 2700000 + 900000 = 3600000. With an in time of 0 and a
    // mark at 225000 the total is 3825000, printed as 00:01:25.000.
    uint64_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const TMJPlaylistSummary::PlayItem& item = playlist.items[i];
        // Guards the unsigned subtraction: an item whose out time does not exceed its in time adds
        // nothing to the position.
        const uint64_t length = item.out45KHz > item.in45KHz ? item.out45KHz - item.in45KHz : 0;
        // The repeat count tells the extra passes, hence the + 1; widening it first keeps the
        // arithmetic in 64 bits.
        start += length * (uint64_t{item.repeatCount} + 1);
    }
    const TMJPlaylistSummary::PlayItem& item = playlist.items[index];
    // The in time is subtracted because marks are timed on the clip's clock, not from the start of
    // the item. An earlier mark is clamped to the item's start.
    const uint64_t offset = mark.time45KHz > item.in45KHz ? mark.time45KHz - item.in45KHz : 0;
    return TMBFormat("at %@ (play item %lu)", timeText(start + offset), index);
}

std::string playlistText(const TMJPlaylistSummary::Playlist& playlist) {
    std::string text = TMBFormat("Playlist %.5u: %lu play items, %lu sub-paths, %lu marks\n", playlist.number, playlist.items.size(),
                                 playlist.subpaths.size(), playlist.marks.size());
    for (std::size_t i = 0; i < playlist.items.size(); ++i) {
        const TMJPlaylistSummary::PlayItem& item = playlist.items[i];
        text += TMBFormat("  Play item %lu: clip %@, %@ - %@", i, item.clip ? TMBFormat("%.5u", *item.clip) : std::string("none"),
                          timeText(item.in45KHz), timeText(item.out45KHz));
        // Two additional angle clips print as "3 angles"; an item with no additional angle prints
        // nothing here.
        if (!item.angleClips.empty()) text += TMBFormat(", %lu angles", item.angleClips.size() + 1);
        if (item.repeatCount) text += TMBFormat(", repeated %u times", item.repeatCount);
        text += "\n";
    }
    // Counts chapter marks as they are met, in the order of the mark list, so skipped marks leave
    // no gaps in the numbering.
    std::size_t chapter = 0;
    for (const TMJPlaylistSummary::Mark& mark : playlist.marks)
        if (mark.type == chapterMarkType) text += TMBFormat("  Chapter %lu %@\n", ++chapter, chapterText(playlist, mark));
    return text;
}

std::string clipText(const TMJPlaylistSummary::Clip& clip) {
    std::string text = TMBFormat("Clip %.5u: %@, %u source packets\n", clip.number,
                                 nameOr(TMDObject::specClipTypeName(clip.applicationType), TMBFormat("application type %u", clip.applicationType)),
                                 clip.packetCount);
    for (const TMJPlaylistSummary::Stream& stream : clip.streams) {
        text += TMBFormat("  PID 0x%.4X: %@", stream.pid,
                          nameOr(TMDObject::specStreamTypeName(stream.codingType), TMBFormat("coding type 0x%.2X", stream.codingType)));
        if (!stream.language.empty()) text += TMBFormat(" (%@)", stream.language);
        text += "\n";
    }
    return text;
}

}  // namespace

// Reads everything the output methods later need. Each number is looked up again in the dictionary
// it came from, and the result is dereferenced at once, so a key must have its file.
TMJPlaylistSummary TMJPlaylistSummary::ofContent(const TMDContent& content) {
    TMJPlaylistSummary summary;
    for (uint32_t number : sortedNumbers(content.playlists()->allKeys()))
        summary.playlists.push_back(playlistOf(number, *content.objectInPlaylistsForKey(TMBValue(number))));
    for (uint32_t number : sortedNumbers(content.clipInfos()->allKeys()))
        summary.clips.push_back(clipOf(number, *content.objectInClipInfosForKey(TMBValue(number))));
    return summary;
}

Json TMJPlaylistSummary::playlistsJson() const {
    Json list = Json::array();
    for (const Playlist& playlist : playlists) list.push_back(playlistJson(playlist));
    return list;
}

Json TMJPlaylistSummary::clipsJson() const {
    // An empty clip list gives [], so readers of the JSON can iterate without a null check.
    Json list = Json::array();
    for (const Clip& clip : clips) list.push_back(clipJson(clip));
    return list;
}

std::string TMJPlaylistSummary::text() const {
    // All playlists come before all clips; an empty summary gives an empty string. The blocks end
    // in their own newlines, so they are joined without a separator.
    std::string text;
    for (const Playlist& playlist : playlists) text += playlistText(playlist);
    for (const Clip& clip : clips) text += clipText(clip);
    return text;
}
