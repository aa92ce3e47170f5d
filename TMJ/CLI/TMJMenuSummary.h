#pragma once
// The interactive graphics menus of a source for `tamber info`: for every clip whose clip information
// declares PID 0x1400, its epochs, pages and buttons (positions, neighbours, commands and their stream
// ranges), or the error that stopped decoding; read once and printed as text or as JSON.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TMJCommandText.h"

class TMJSourceContent;

class TMJMenuSummary {
public:
    struct Button {
        uint32_t id = 0;
        // Position and size of the button's first picture (normal, else selected, else activated);
        // none when the button has no picture.
        std::optional<uint32_t> x, y, width, height;
        std::optional<uint32_t> up, down, left, right;
        bool autoAction = false;
        std::vector<TMJCommandText> commands;
        std::vector<std::pair<uint64_t, uint64_t>> commandRanges;  // location and length in the stream
    };
    struct Page {
        std::optional<uint32_t> defaultSelectedButton;
        std::vector<Button> buttons;  // by id
    };
    struct Epoch {
        uint32_t menuType = 0;  // 0 multiplexed, 1 always on, 2 pop-up
        std::vector<Page> pages;
        uint64_t updates = 0;
    };
    struct ClipMenu {
        uint32_t clip = 0;
        std::vector<Epoch> epochs;
        std::optional<std::string> error;  // why the clip's menu stream could not be decoded
    };

    static TMJMenuSummary ofSource(const TMJSourceContent& source);

    nlohmann::ordered_json json() const;
    // "Menus:" and a line per epoch, button and command; empty for a source without menus.
    std::string text() const;

    std::vector<ClipMenu> clips;  // in clip order
};
