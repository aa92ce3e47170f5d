#include "TMJInfoCommand.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>

#include "TMBFormat.h"
#include "TMDContent.h"
#include "TMJMenuCommand.h"
#include "TMJPlaylistDescription.h"
#include "TMJSourceContent.h"

using Json = nlohmann::ordered_json;

namespace {
std::string versionText(uint32_t version) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>(version >> shift);
    return text;
}

std::string hex(const uint8_t* bytes, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += TMBFormat("%.2X", bytes[i]);
    return text;
}

// The movie object index of an HDMV title, or none.
std::optional<uint32_t> movieObjectOf(TMDTitle& title) {
    if (title.isBdj()) return std::nullopt;
    if (title.movieObjectIndex() != TMBNotFound32) return title.movieObjectIndex();
    TMBRef<TMDMovieObject> movieObject = title.movieObject();
    if (!movieObject) return std::nullopt;
    return movieObject->movieObjectIndex();
}

std::string titleName(const TMDTitle& title) {
    if (title.titleNumber() == TMDTitle::firstPlayTitleNumber) return "First play";
    if (title.titleNumber() == TMDTitle::topMenuTitleNumber) return "Top menu";
    return TMBFormat("Title %u", title.titleNumber());
}

std::string titleText(TMDTitle& title) {
    std::string name = titleName(title);
    name.resize(std::max<std::size_t>(name.size(), 11), ' ');
    std::string text = TMBFormat("  %@ %@ %@, access type %u, ", name, title.isBdj() ? "BD-J" : "HDMV",
                                 title.isInteractive() ? "interactive" : "movie", title.searchType());
    if (title.isBdj()) return text + TMBFormat("BD-J object %.5u\n", title.bdjFileNumber());
    std::optional<uint32_t> movieObject = movieObjectOf(title);
    return text + (movieObject ? TMBFormat("movie object %u\n", *movieObject) : std::string("no movie object\n"));
}

Json titleJson(TMDTitle& title) {
    std::optional<uint32_t> movieObject = movieObjectOf(title);
    return Json{{"number", title.titleNumber()},
                {"kind", title.isBdj() ? "bdj" : "hdmv"},
                {"interactive", title.isInteractive()},
                {"accessType", title.searchType()},
                {"movieObject", movieObject ? Json(*movieObject) : Json(nullptr)},
                {"bdjObject", title.isBdj() ? Json(TMBFormat("%.5u", title.bdjFileNumber())) : Json(nullptr)}};
}

std::vector<TMBRef<TMDTitle>> allTitles(TMDIndexFile& index) {
    std::vector<TMBRef<TMDTitle>> titles = {index.firstPlayTitle(), index.topMenuTitle()};
    for (std::size_t i = 0, count = index.countOfTitles(); i < count; ++i) titles.push_back(index.objectInTitlesAtIndex(i));
    return titles;
}

std::vector<TMDCommandRef> commandsOf(TMDMovieObject& movieObject) {
    std::vector<TMDCommandRef> commands;
    TMBRef<TMDCommandSet> commandSet = movieObject.commandSet();
    for (std::size_t i = 0, count = commandSet ? commandSet->countOfCommands() : 0; i < count; ++i)
        commands.push_back(commandSet->objectInCommandsAtIndex(i));
    return commands;
}
}

std::string TMJInfoCommand::textDescription(const TMJSourceContent& source) {
    TMDContent& content = source.content();
    TMBRef<TMDIndexFile> index = content.indexFile();
    TMBRef<TMDMovieObjectFile> movieObjects = content.movieObjectFile();
    std::string text = TMBFormat("Source: %@\nContent digest: %@\n", source.basePath(), source.contentDigest());
    text += TMBFormat("Index (version %@): %lu titles\n", versionText(index->versionNumber()), index->countOfTitles());
    for (const TMBRef<TMDTitle>& title : allTitles(*index)) text += titleText(*title);
    text += TMBFormat("Movie objects (version %@): %lu\n", versionText(movieObjects->versionNumber()),
                      movieObjects->countOfMovieObjects());
    for (std::size_t i = 0, count = movieObjects->countOfMovieObjects(); i < count; ++i) {
        TMBRef<TMDMovieObject> movieObject = movieObjects->objectInMovieObjectsAtIndex(i);
        text += TMBFormat("  Movie object %lu: resume %@, menu call %@, title search %@\n", i,
                          movieObject->willResume() ? "yes" : "no", movieObject->cannotCallMenu() ? "masked" : "allowed",
                          movieObject->cannotSearchTitles() ? "masked" : "allowed");
        std::vector<TMDCommandRef> commands = commandsOf(*movieObject);
        for (std::size_t line = 0; line < commands.size(); ++line) {
            const auto bytes = commands[line]->commandBytes();
            text += TMBFormat("    %4lu  %@  %@\n", line, hex(bytes.data(), bytes.size()), commands[line]->commandDescription());
        }
    }
    text += TMJPlaylistDescription::text(content);
    return text + TMJMenuCommand::menusText(source);
}

std::string TMJInfoCommand::jsonDescription(const TMJSourceContent& source) {
    TMDContent& content = source.content();
    TMBRef<TMDIndexFile> index = content.indexFile();
    TMBRef<TMDMovieObjectFile> movieObjects = content.movieObjectFile();
    Json titles = Json::array();
    for (std::size_t i = 0, count = index->countOfTitles(); i < count; ++i) titles.push_back(titleJson(*index->objectInTitlesAtIndex(i)));
    Json movieObjectList = Json::array();
    for (std::size_t i = 0, count = movieObjects->countOfMovieObjects(); i < count; ++i) {
        TMBRef<TMDMovieObject> movieObject = movieObjects->objectInMovieObjectsAtIndex(i);
        Json commands = Json::array();
        for (const TMDCommandRef& command : commandsOf(*movieObject)) {
            const auto bytes = command->commandBytes();
            commands.push_back(Json{{"bytes", hex(bytes.data(), bytes.size())}, {"text", command->commandDescription()}});
        }
        movieObjectList.push_back(Json{{"index", i},
                                       {"resume", movieObject->willResume()},
                                       {"menuCallMask", movieObject->cannotCallMenu()},
                                       {"titleSearchMask", movieObject->cannotSearchTitles()},
                                       {"commands", commands}});
    }
    Json description{{"source", source.basePath()},
                     {"contentDigest", source.contentDigest()},
                     {"index", Json{{"version", versionText(index->versionNumber())},
                                    {"firstPlay", titleJson(*index->firstPlayTitle())},
                                    {"topMenu", titleJson(*index->topMenuTitle())},
                                    {"titles", titles}}},
                     {"movieObjects", movieObjectList},
                     {"playlists", TMJPlaylistDescription::playlistsJson(content)},
                     {"clips", TMJPlaylistDescription::clipsJson(content)},
                     {"menus", TMJMenuCommand::menusJson(source)}};
    return description.dump(2) + "\n";
}

int TMJInfoCommand::run(const std::vector<std::string>& arguments) {
    std::string sourcePath;
    bool json = false;
    for (const std::string& argument : arguments) {
        if (argument == "--json") json = true;
        else if (!argument.empty() && argument.front() == '-') {
            err_ << "tamber: info: unknown option \"" << argument << "\"\n" << usageLine << "\n";
            return 2;
        } else if (sourcePath.empty()) sourcePath = argument;
        else {
            err_ << "tamber: info: more than one SOURCE given\n" << usageLine << "\n";
            return 2;
        }
    }
    if (sourcePath.empty()) {
        err_ << "tamber: info: no SOURCE given\n" << usageLine << "\n";
        return 2;
    }
    TMJSourceContent source;
    TMBErrorRef error;
    if (!source.open(sourcePath, &error)) {
        err_ << "tamber: " << error->localizedDescription() << "\n";
        return 1;
    }
    out_ << (json ? jsonDescription(source) : textDescription(source));
    return 0;
}
