#pragma once
// The playlists and clips of a source for `tamber info`: play items with their streams, sub-paths
// and marks, and each clip's program streams and entry point maps, as JSON or as text.
#include <nlohmann/json.hpp>
#include <string>

class TMDContent;

class TMJPlaylistDescription {
public:
    static nlohmann::ordered_json playlistsJson(const TMDContent& content);
    static nlohmann::ordered_json clipsJson(const TMDContent& content);
    // Each playlist's play items (clip, in and out time as hh:mm:ss.fff) and chapters, then each
    // clip's streams with the names of their coding types.
    static std::string text(const TMDContent& content);
    // A 45 kHz time as hh:mm:ss.fff.
    static std::string timeText(uint64_t time45KHz);
};
