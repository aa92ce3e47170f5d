#pragma once
// What `tamber info` shows of a source, read once from its content: the index (version, first play,
// top menu, titles), every movie object with its flags and commands, the playlists and clips and the
// menus; printed as text or as one JSON object.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TMJCommandText.h"
#include "TMJMenuSummary.h"
#include "TMJPlaylistSummary.h"

class TMJSourceContent;

class TMJInfoSummary {
public:
    struct Title {
        uint32_t number = 0;
        bool bdj = false;
        bool interactive = false;
        uint32_t accessType = 0;
        std::optional<uint32_t> movieObject;   // of an HDMV title
        std::optional<std::string> bdjObject;  // of a BD-J title: "00001"
    };
    struct MovieObject {
        bool resume = false;
        bool menuCallMasked = false;
        bool titleSearchMasked = false;
        std::vector<TMJCommandText> commands;
    };

    static TMJInfoSummary ofSource(const TMJSourceContent& source);

    std::string text() const;
    // One JSON object, indented, with a final line break.
    std::string json() const;

    std::string source;
    std::string contentDigest;
    std::string indexVersion;  // "0200"
    Title firstPlay, topMenu;
    std::vector<Title> titles;
    std::string movieObjectsVersion;
    std::vector<MovieObject> movieObjects;
    TMJPlaylistSummary playlists;
    TMJMenuSummary menus;
};
