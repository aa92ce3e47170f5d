/*
 * Turns the content of a disc source into a plain value summary and renders that summary as text
 * or JSON. ofSource does all the reading: it walks the index file and the movie object file
 * through the helpers above it and leaves playlists and menus to their own summary types. text and
 * json then work from the stored fields alone, so both show the same snapshot and can be called in
 * any order once ofSource has returned. A movie object's number is not stored; it is its position
 * in the vector, so the order of reading must be kept.
 */
#include "TMJInfoSummary.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "TMBFormat.h"
#include "TMDContent.h"
#include "TMJSourceContent.h"

using Json = nlohmann::ordered_json;

namespace {
// Takes the four bytes of the number as characters, highest byte first: 0x30323030 gives 0x30,
// 0x32, 0x30, 0x30, which reads "0200".
std::string versionText(uint32_t version) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(version >> shift);
    return text;
}

// The movie object index of an HDMV title, or none.
std::optional<uint32_t> movieObjectOf(TMDTitle& title) {
    // A BD-J title names a BD-J object instead, so it is ruled out before any movie object is
    // looked up.
    if (title.isBdj()) return std::nullopt;
    // The index held by the title wins; TMBNotFound32 means it holds none, and only then is the
    // linked object asked for its own index.
    if (title.movieObjectIndex() != TMBNotFound32) return title.movieObjectIndex();
    TMBRef<TMDMovieObject> movieObject = title.movieObject();
    if (!movieObject) return std::nullopt;
    return movieObject->movieObjectIndex();
}

TMJInfoSummary::Title titleOf(TMDTitle& title) {
    TMJInfoSummary::Title summary;
    summary.number = title.titleNumber();
    summary.bdj = title.isBdj();
    summary.interactive = title.isInteractive();
    summary.accessType = title.searchType();
    summary.movieObject = movieObjectOf(title);
    // Set for BD-J titles only, and titleText picks its wording by whether this is present. The
    // number is padded with zeros to five digits, so 1 becomes "00001".
    if (title.isBdj()) summary.bdjObject = TMBFormat("%.5u", title.bdjFileNumber());
    return summary;
}

TMJInfoSummary::MovieObject movieObjectOf(const TMDMovieObject& movieObject) {
    return {movieObject.willResume(), movieObject.cannotCallMenu(), movieObject.cannotSearchTitles(),
            TMJCommandText::ofCommandSet(movieObject.commandSet().get())};
}

std::string titleName(const TMJInfoSummary::Title& title) {
    if (title.number == TMDTitle::firstPlayTitleNumber) return "First play";
    if (title.number == TMDTitle::topMenuTitleNumber) return "Top menu";
    return TMBFormat("Title %u", title.number);
}

std::string titleText(const TMJInfoSummary::Title& title) {
    std::string name = titleName(title);
    // Pads short names so that the columns line up. The max keeps resize from cutting a longer
    // name: "Title 1" gains four spaces, while "Title 100000" with its 12 characters stays whole.
    name.resize(std::max<std::size_t>(name.size(), 11), ' ');
    std::string text = TMBFormat("  %@ %@ %@, access type %u, ", name, title.bdj ? "BD-J" : "HDMV",
                                 title.interactive ? "interactive" : "movie", title.accessType);
    if (title.bdjObject) return text + TMBFormat("BD-J object %@\n", *title.bdjObject);
    return text + (title.movieObject ? TMBFormat("movie object %u\n", *title.movieObject) : std::string("no movie object\n"));
}

Json titleJson(const TMJInfoSummary::Title& title) {
    // Both object keys are written for either kind of title, with null for the one that does not
    // apply, so a reader of the JSON can count on the same keys in each title.
    return Json{{"number", title.number},
                {"kind", title.bdj ? "bdj" : "hdmv"},
                {"interactive", title.interactive},
                {"accessType", title.accessType},
                {"movieObject", title.movieObject ? Json(*title.movieObject) : Json(nullptr)},
                {"bdjObject", title.bdjObject ? Json(*title.bdjObject) : Json(nullptr)}};
}
}  // namespace

TMJInfoSummary TMJInfoSummary::ofSource(const TMJSourceContent& source) {
    TMDContent& content = source.content();
    TMBRef<TMDIndexFile> index = content.indexFile();
    TMBRef<TMDMovieObjectFile> movieObjectFile = content.movieObjectFile();
    TMJInfoSummary summary;
    summary.source = source.basePath();
    summary.contentDigest = source.contentDigest();
    summary.indexVersion = versionText(index->versionNumber());
    summary.firstPlay = titleOf(*index->firstPlayTitle());
    summary.topMenu = titleOf(*index->topMenuTitle());
    // Titles keep the order of the index; the first play and top menu titles are held apart from
    // this list and are not part of the count that text prints.
    for (std::size_t i = 0, count = index->countOfTitles(); i < count; ++i) summary.titles.push_back(titleOf(*index->objectInTitlesAtIndex(i)));
    summary.movieObjectsVersion = versionText(movieObjectFile->versionNumber());
    // Adding them in file order makes the vector position equal the movie object index, which text
    // and json print as the number.
    for (std::size_t i = 0, count = movieObjectFile->countOfMovieObjects(); i < count; ++i)
        summary.movieObjects.push_back(movieObjectOf(*movieObjectFile->objectInMovieObjectsAtIndex(i)));
    summary.playlists = TMJPlaylistSummary::ofContent(content);
    summary.menus = TMJMenuSummary::ofSource(source);
    return summary;
}

std::string TMJInfoSummary::text() const {
    std::string text = TMBFormat("Source: %@\nContent digest: %@\n", source, contentDigest);
    text += TMBFormat("Index (version %@): %lu titles\n", indexVersion, titles.size());
    text += titleText(firstPlay) + titleText(topMenu);
    for (const Title& title : titles) text += titleText(title);
    text += TMBFormat("Movie objects (version %@): %lu\n", movieObjectsVersion, movieObjects.size());
    for (std::size_t i = 0; i < movieObjects.size(); ++i) {
        const MovieObject& movieObject = movieObjects[i];
        text += TMBFormat("  Movie object %lu: resume %@, menu call %@, title search %@\n", i, movieObject.resume ? "yes" : "no",
                          movieObject.menuCallMasked ? "masked" : "allowed", movieObject.titleSearchMasked ? "masked" : "allowed");
        // Commands are numbered from 0 within their movie object, so the first line of each
        // listing is command 0.
        for (std::size_t line = 0; line < movieObject.commands.size(); ++line)
            text += TMBFormat("    %4lu  %@  %@\n", line, movieObject.commands[line].bytes, movieObject.commands[line].text);
    }
    return text + playlists.text() + menus.text();
}

std::string TMJInfoSummary::json() const {
    // Starting from an explicit array makes an empty list print as [] where a default Json value
    // would print as null.
    Json titleList = Json::array();
    for (const Title& title : titles) titleList.push_back(titleJson(title));
    Json movieObjectList = Json::array();
    for (std::size_t i = 0; i < movieObjects.size(); ++i)
        movieObjectList.push_back(Json{{"index", i},
                                       {"resume", movieObjects[i].resume},
                                       {"menuCallMask", movieObjects[i].menuCallMasked},
                                       {"titleSearchMask", movieObjects[i].titleSearchMasked},
                                       {"commands", TMJCommandText::json(movieObjects[i].commands)}});
    // The ordered JSON type keeps keys in the order given here, so changing the order of these
    // entries changes the output.
    Json description{{"source", source},
                     {"contentDigest", contentDigest},
                     {"index", Json{{"version", indexVersion}, {"firstPlay", titleJson(firstPlay)}, {"topMenu", titleJson(topMenu)}, {"titles", titleList}}},
                     {"movieObjects", movieObjectList},
                     {"playlists", playlists.playlistsJson()},
                     {"clips", playlists.clipsJson()},
                     {"menus", menus.json()}};
    return description.dump(2) + "\n";
}
