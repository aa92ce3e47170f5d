/*
 * Renders a TMDContent's playlists and clip infos straight from the parsed objects, either as
 * ordered JSON or as indented text. The public methods walk the file numbers in ascending order
 * and hand each file to a helper, which descends into play items, sub-paths, marks, streams and
 * entry point maps. JSON keeps raw 45 kHz times and numeric codes, while text turns them into
 * clock times and names. No state is kept between calls, so the methods can be called in any
 * order.
 */
#include "TMJPlaylistDescription.h"

#include <algorithm>
#include <vector>

#include "TMBFormat.h"
#include "TMDClipInfoFile.h"
#include "TMDContent.h"
#include "TMDPlaylistFile.h"

using Json = nlohmann::ordered_json;

namespace {

using Table = TMDPlayitemStream::Table;
// The text output numbers marks of this type as chapters and passes over the others; the JSON
// lists marks of all types.
constexpr uint32_t chapterMarkType = 1;

// The dictionary's keys (file numbers) in ascending order.
std::vector<uint32_t> sortedNumbers(const TMBValue::Array& keys) {
    // Sorting makes the output independent of the order in which the dictionary returns its keys.
    // Keys are narrowed to 32 bits, the width the later lookups use.
    std::vector<uint32_t> numbers;
    for (const TMBValue& key : keys) numbers.push_back(static_cast<uint32_t>(key.uint64Value()));
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The language key is left out, not written empty, when the stream has no language code.
Json streamJson(const TMDPlayitemStream& stream) {
    Json json{{"pid", stream.streamPid()}, {"codingType", stream.streamCodingType()}};
    if (!stream.languageCode().empty()) json["language"] = stream.languageCode();
    return json;
}

Json streamsJson(const TMDPlayitem& item) {
    // The order here is the order of the keys in the output, because ordered_json keeps insertion
    // order. A table without streams still gets its key, with an empty array.
    const std::pair<const char*, Table> tables[] = {
        {"video", Table::Video1}, {"audio", Table::Audio1}, {"pg", Table::PG}, {"ig", Table::IG},
        {"secondaryVideo", Table::Video2}, {"secondaryAudio", Table::Audio2}, {"pipPg", Table::PipPG}};
    Json json = Json::object();
    for (const auto& [name, table] : tables) {
        Json list = Json::array();
        for (const TMBValue& value : item.streamsForTable(table)) list.push_back(streamJson(*value.object<TMDPlayitemStream>()));
        json[name] = list;
    }
    return json;
}

Json playitemJson(const TMDPlayitem& item) {
    TMBRef<TMDPlayitemClip> main = item.mainClip();
    Json angles = Json::array();
    // Starts at 1, so the angle at index 0 is left out and an item with one angle or none gives an
    // empty array.
    for (std::size_t i = 1, count = item.countOfAngles(); i < count; ++i) angles.push_back(item.objectInAnglesAtIndex(i)->clipNumber());
    // Both arms are wrapped in Json because a number and nullptr have no common type; an item
    // without a main clip keeps its keys with null values.
    return Json{{"clip", main ? Json(main->clipNumber()) : Json(nullptr)},
                {"stcId", main ? Json(main->stcID()) : Json(nullptr)},
                {"in45k", item.inTime45KHz()},
                {"out45k", item.outTime45KHz()},
                {"connectionCondition", item.connectionCondition()},
                {"repeatCount", item.repeatCount()},
                {"angles", angles},
                {"streams", streamsJson(item)}};
}

Json subpathJson(const TMDSubpath& subpath) {
    Json items = Json::array();
    for (std::size_t i = 0, count = subpath.countOfSubPlayitems(); i < count; ++i) {
        TMBRef<TMDSubPlayitem> item = subpath.objectInSubPlayitemsAtIndex(i);
        // The first clip stands for the sub play item; without clips the value is null, and the
        // index is not touched.
        items.push_back(Json{{"clip", item->countOfClips() ? Json(item->objectInClipsAtIndex(0)->clipNumber()) : Json(nullptr)},
                             {"in45k", item->inTime45KHz()},
                             {"out45k", item->outTime45KHz()},
                             {"syncPlayItem", item->syncPlayitemIndex()},
                             {"syncStart45k", item->syncPlayitemTime45KHz()}});
    }
    return Json{{"type", subpath.subpathType()}, {"repeat", subpath.isRepeat()}, {"subPlayItems", items}};
}

Json playlistJson(uint32_t number, const TMDPlaylistFile& playlist) {
    Json items = Json::array(), subpaths = Json::array(), marks = Json::array();
    for (std::size_t i = 0, count = playlist.countOfPlayitems(); i < count; ++i) items.push_back(playitemJson(*playlist.objectInPlayitemsAtIndex(i)));
    for (std::size_t i = 0, count = playlist.countOfSubpaths(); i < count; ++i) subpaths.push_back(subpathJson(*playlist.objectInSubpathsAtIndex(i)));
    for (std::size_t i = 0, count = playlist.countOfPlaymarks(); i < count; ++i) {
        TMBRef<TMDPlaymark> mark = playlist.objectInPlaymarksAtIndex(i);
        marks.push_back(Json{{"type", mark->playmarkType()},
                             {"playItem", mark->playitemIndex()},
                             {"time45k", mark->playmarkTime45KHz()},
                             {"duration45k", mark->playmarkDuration45KHz()}});
    }
    return Json{{"number", number}, {"playItems", items}, {"subpaths", subpaths}, {"marks", marks}};
}

Json clipJson(uint32_t number, const TMDClipInfoFile& clipInfo) {
    Json streams = Json::array(), entryPoints = Json::array();
    for (const TMBValue& value : clipInfo.clipStreamsByPid()) {
        TMBRef<TMDClipStream> stream = value.object<TMDClipStream>();
        // Language codes are not part of the clip JSON; clipText prints them.
        streams.push_back(Json{{"pid", stream->streamPid()}, {"codingType", stream->streamCodingType()}});
    }
    for (std::size_t i = 0, count = clipInfo.countOfEntryPointMaps(); i < count; ++i) {
        TMBRef<TMDEntryPointMap> map = clipInfo.objectInEntryPointMapsAtIndex(i);
        entryPoints.push_back(Json{{"pid", map->streamPid()}, {"coarseCount", map->coarseEntryCount()}, {"fineCount", map->fineEntryCount()}});
    }
    return Json{{"number", number},
                {"applicationType", clipInfo.applicationType()},
                {"recordingRate", clipInfo.recordingRate()},
                {"packetCount", clipInfo.spnCount()},
                {"streams", streams},
                {"entryPoints", entryPoints}};
}

// The fallback is built by the caller even when the name exists, so it should stay cheap and free
// of side effects.
std::string nameOr(const std::optional<std::string>& name, const std::string& fallback) {
    return name ? *name : fallback;
}

// A chapter's position on the playlist's own time line: the play items before it, then its offset
// into its own play item (copies of repeated play items included).
std::string chapterText(const TMDPlaylistFile& playlist, const TMDPlaymark& mark) {
    const std::size_t index = mark.playitemIndex();
    // The index comes from the mark and may point past the last play item. It is checked before
    // the loop below uses it as a bound, and the mark's raw time is shown instead of a playlist
    // position.
    if (index >= playlist.countOfPlayitems())
        return TMBFormat("at %@ on play item %lu, which the playlist does not have", TMJPlaylistDescription::timeText(mark.playmarkTime45KHz()), index);
    // Example: item 0 runs from 90000 to 4590000 and repeats twice, so it adds 4500000 * 3 =
    // 13500000. A mark at 495000 on item 1, whose in time is 45000, adds 450000. The sum 13950000
    // prints as 00:05:10.000.
    uint64_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        TMBRef<TMDPlayitem> item = playlist.objectInPlayitemsAtIndex(i);
        // The length is held unsigned, so an out time at or before the in time counts as zero
        // instead of wrapping to a huge value.
        const uint64_t length = item->outTime45KHz() > item->inTime45KHz() ? item->outTime45KHz() - item->inTime45KHz() : 0;
        // A repeat count of 0 means one pass. The count is widened before the addition, so the sum
        // and the product are computed in 64 bits.
        start += length * (uint64_t(item->repeatCount()) + 1);
    }
    TMBRef<TMDPlayitem> item = playlist.objectInPlayitemsAtIndex(index);
    // A mark before its item's in time is placed at the start of the item. The offset counts from
    // the first pass, even when the item itself repeats.
    const uint64_t offset = mark.playmarkTime45KHz() > item->inTime45KHz() ? mark.playmarkTime45KHz() - item->inTime45KHz() : 0;
    return TMBFormat("at %@ (play item %lu)", TMJPlaylistDescription::timeText(start + offset), index);
}

std::string playlistText(uint32_t number, const TMDPlaylistFile& playlist) {
    std::string text = TMBFormat("Playlist %.5u: %lu play items, %lu sub-paths, %lu marks\n", number, playlist.countOfPlayitems(),
                                 playlist.countOfSubpaths(), playlist.countOfPlaymarks());
    for (std::size_t i = 0, count = playlist.countOfPlayitems(); i < count; ++i) {
        TMBRef<TMDPlayitem> item = playlist.objectInPlayitemsAtIndex(i);
        TMBRef<TMDPlayitemClip> main = item->mainClip();
        text += TMBFormat("  Play item %lu: clip %@, %@ - %@", i, main ? TMBFormat("%.5u", main->clipNumber()) : std::string("none"),
                          TMJPlaylistDescription::timeText(item->inTime45KHz()), TMJPlaylistDescription::timeText(item->outTime45KHz()));
        // This count includes the angle at index 0, so it is one more than the length of the JSON
        // angles array.
        if (item->countOfAngles() > 1) text += TMBFormat(", %lu angles", item->countOfAngles());
        if (item->repeatCount()) text += TMBFormat(", repeated %u times", item->repeatCount());
        text += "\n";
    }
    // Chapters have their own counter: marks of types 1, 2, 1 print as chapters 1 and 2, not 1 and
    // 3.
    std::size_t chapter = 0;
    for (std::size_t i = 0, count = playlist.countOfPlaymarks(); i < count; ++i) {
        TMBRef<TMDPlaymark> mark = playlist.objectInPlaymarksAtIndex(i);
        if (mark->playmarkType() == chapterMarkType) text += TMBFormat("  Chapter %lu %@\n", ++chapter, chapterText(playlist, *mark));
    }
    return text;
}

std::string clipText(uint32_t number, const TMDClipInfoFile& clipInfo) {
    std::string text = TMBFormat("Clip %.5u: %@, %u source packets\n", number,
                                 nameOr(TMDObject::specClipTypeName(clipInfo.applicationType()),
                                        TMBFormat("application type %u", clipInfo.applicationType())),
                                 clipInfo.spnCount());
    for (const TMBValue& value : clipInfo.clipStreamsByPid()) {
        TMBRef<TMDClipStream> stream = value.object<TMDClipStream>();
        // A coding type without a known name is still shown, as its hexadecimal value.
        text += TMBFormat("  PID 0x%.4X: %@", stream->streamPid(),
                          nameOr(TMDObject::specStreamTypeName(stream->streamCodingType()),
                                 TMBFormat("coding type 0x%.2X", stream->streamCodingType())));
        if (!stream->languageCode().empty()) text += TMBFormat(" (%@)", stream->languageCode());
        text += "\n";
    }
    return text;
}

}  // namespace

std::string TMJPlaylistDescription::timeText(uint64_t time45KHz) {
    // 45 ticks make a millisecond, and the division drops any remainder. 167535180 gives 3723004
    // ms, which splits into 01:02:03.004. Hours are not wrapped, so 100 hours or more simply take
    // more digits.
    const uint64_t milliseconds = time45KHz / 45;
    return TMBFormat("%.2lu:%.2lu:%.2lu.%.3lu", milliseconds / 3600000, milliseconds / 60000 % 60, milliseconds / 1000 % 60,
                     milliseconds % 1000);
}

Json TMJPlaylistDescription::playlistsJson(const TMDContent& content) {
    // Starting from an explicit array makes a source without playlists give [] and not null.
    Json list = Json::array();
    for (uint32_t number : sortedNumbers(content.playlists()->allKeys()))
        list.push_back(playlistJson(number, *content.objectInPlaylistsForKey(TMBValue(number))));
    return list;
}

Json TMJPlaylistDescription::clipsJson(const TMDContent& content) {
    Json list = Json::array();
    // The keys are those of the clip info dictionary itself; the lookup result is dereferenced
    // directly, so each key must lead to a file.
    for (uint32_t number : sortedNumbers(content.clipInfos()->allKeys()))
        list.push_back(clipJson(number, *content.objectInClipInfosForKey(TMBValue(number))));
    return list;
}

std::string TMJPlaylistDescription::text(const TMDContent& content) {
    std::string text;
    for (uint32_t number : sortedNumbers(content.playlists()->allKeys()))
        text += playlistText(number, *content.objectInPlaylistsForKey(TMBValue(number)));
    for (uint32_t number : sortedNumbers(content.clipInfos()->allKeys()))
        text += clipText(number, *content.objectInClipInfosForKey(TMBValue(number)));
    return text;
}
