#pragma once
// The playlists and clips of a source for `tamber info`: play items with their streams, sub-paths
// and marks, and each clip's program streams and entry point maps, read once from the content and
// printed as text or as JSON.
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class TMDContent;

class TMJPlaylistSummary {
public:
    struct Stream {
        uint32_t pid = 0;
        uint32_t codingType = 0;
        std::string language;  // empty when the stream has none
    };
    // The stream tables of a play item in the order JSON lists them.
    static constexpr std::size_t tableCount = 7;
    struct PlayItem {
        std::optional<uint32_t> clip;  // of the main clip
        std::optional<uint32_t> stcId;
        uint64_t in45KHz = 0, out45KHz = 0;
        uint32_t connectionCondition = 0;
        uint32_t repeatCount = 0;
        std::vector<uint32_t> angleClips;  // the clips of the angles after the first
        std::array<std::vector<Stream>, tableCount> streams;
    };
    struct SubPlayItem {
        std::optional<uint32_t> clip;
        uint64_t in45KHz = 0, out45KHz = 0;
        uint32_t syncPlayItem = 0;
        uint64_t syncStart45KHz = 0;
    };
    struct Subpath {
        uint32_t type = 0;
        bool repeat = false;
        std::vector<SubPlayItem> items;
    };
    struct Mark {
        uint32_t type = 0;
        uint32_t playItem = 0;
        uint64_t time45KHz = 0, duration45KHz = 0;
    };
    struct Playlist {
        uint32_t number = 0;
        std::vector<PlayItem> items;
        std::vector<Subpath> subpaths;
        std::vector<Mark> marks;
    };
    struct EntryPointMap {
        uint32_t pid = 0;
        uint64_t coarseCount = 0, fineCount = 0;
    };
    struct Clip {
        uint32_t number = 0;
        uint32_t applicationType = 0;
        uint32_t recordingRate = 0;
        uint32_t packetCount = 0;
        std::vector<Stream> streams;  // by PID
        std::vector<EntryPointMap> entryPoints;
    };

    // Playlists and clips in ascending file number.
    static TMJPlaylistSummary ofContent(const TMDContent& content);

    nlohmann::ordered_json playlistsJson() const;
    nlohmann::ordered_json clipsJson() const;
    // Each playlist's play items (clip, in and out time as hh:mm:ss.fff) and chapters, then each
    // clip's streams with the names of their coding types.
    std::string text() const;

    std::vector<Playlist> playlists;
    std::vector<Clip> clips;
};
