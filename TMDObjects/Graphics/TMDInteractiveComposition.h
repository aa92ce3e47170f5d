#pragma once
// The fields of an interactive composition segment (once its fragments are joined): a menu's pages
// with their effects, button overlap groups and buttons. The records of the pages are plain parts
// of the composition and nest inside it.
#include <cstdint>
#include <optional>
#include <vector>

#include "TMBRange64.h"
#include "TMDGraphicsComposition.h"
#include "TMDGraphicsWindowDefinition.h"

struct TMDInteractiveComposition {
    static constexpr uint16_t noButton = 0xFFFF;
    static constexpr uint16_t noObject = 0xFFFF;

    struct Effect {
        uint32_t duration = 0;  // 24 bits, 90 kHz
        uint8_t paletteID = 0;
        std::vector<TMDGraphicsCompositionObject> compositionObjects;  // at most 255
        bool operator==(const Effect&) const = default;
    };
    struct EffectSequence {
        std::vector<TMDGraphicsWindow> windows;  // at most 255
        std::vector<Effect> effects;             // at most 255
        bool operator==(const EffectSequence&) const = default;
    };
    struct Button {
        uint16_t buttonID = 0;
        uint16_t userOpButtonNumber = 0;  // the numeric select value
        bool autoActivates = false;
        uint16_t xPosition = 0, yPosition = 0;
        uint16_t upButtonID = 0, downButtonID = 0, leftButtonID = 0, rightButtonID = 0;
        uint16_t normalStartID = 0, normalEndID = 0;  // object ids of the state's animation
        bool normalRepeats = false;
        uint8_t selectedSoundID = 0;
        uint16_t selectedStartID = 0, selectedEndID = 0;
        bool selectedRepeats = false;
        uint8_t activatedSoundID = 0;
        uint16_t activatedStartID = 0, activatedEndID = 0;
        // The navigation commands, 12 bytes each, as stored.
        std::vector<uint8_t> commandData;
        // Where the command bytes lie in the stream file, in order; none when the segment has no
        // stream positions (not part of the data).
        std::optional<std::vector<TMBRange64>> commandSourceRanges;
        bool operator==(const Button&) const = default;
    };
    struct ButtonGroup {
        uint16_t defaultButtonID = noButton;  // the default valid button
        std::vector<Button> buttons;          // at most 255
        bool operator==(const ButtonGroup&) const = default;
    };
    struct Page {
        uint8_t pageID = 0;
        uint8_t version = 0;
        uint64_t userOpMask = 0;
        EffectSequence inEffects, outEffects;
        uint8_t frameRateDivider = 0;
        uint16_t defaultButtonID = noButton;  // the default selected button
        uint16_t timeoutButtonID = noButton;  // the default activated button
        uint8_t paletteID = 0;
        std::vector<ButtonGroup> buttonGroups;  // at most 255
        bool operator==(const Page&) const = default;
    };
    enum MenuType : uint32_t { multiplexedMenu = 0, alwaysOnMenu = 1, popUpMenu = 2 };

    TMDGraphicsCompositionDescriptor descriptor;
    // The stream model and user interface model byte as read; writing derives it from the menu type.
    uint8_t modelByte = 0;
    uint32_t menuType = multiplexedMenu;  // MenuType; other values cannot be written
    // Raw 40-bit time-outs, only for a multiplexed menu.
    uint64_t displayTimeout = 0, interactionTimeout = 0;
    // Where the model byte lies in the stream file, for an always-on or pop-up menu whose segment
    // has stream positions (not part of the data).
    std::optional<TMBRange64> menuTypeSourceRange;
    uint32_t pageTimeout = 0;  // 24 bits
    std::vector<Page> pages;   // at most 255
    bool operator==(const TMDInteractiveComposition&) const = default;
};
