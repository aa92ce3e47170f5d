#pragma once
// A disc with a menu for tests: a copy of the disc-simple fixture plus clip 00001, the authored menu
// clip (ig-menu-stream/menu.m2ts), whose clip information (that of clip 00000 written again by tamber's
// writer) declares the interactive graphics stream under PID 0x1400.
#include <filesystem>

// Writes the disc into the folder (which must not exist yet); false when a fixture cannot be read.
bool writeMenuDisc(const std::filesystem::path& disc);

// The menu disc made playable: play item 0 of playlist 00000 plays clip 00001 and lists its menu as IG
// stream 1, and the index gains a title 2 (movie object 1), the target of the menu's third button.
bool writeTracedMenuDisc(const std::filesystem::path& disc);
