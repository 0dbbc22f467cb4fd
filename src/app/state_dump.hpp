// The state dump: a JSON picture of a running game that tests, CI and scripted play compare.
#pragma once

#include <filesystem>
#include <string>

#include "platform/base/value.hpp"

namespace sg {

class Game;

/// The game's state: frame, clocks, active scene, every object (path, name, tag, layer, activation,
/// world pose) with each component's class, enabled flag and current configured field values, the
/// store's contents and the debug log lines. Equal games give equal trees.
Value dump_state(Game& game);

/// What the last frame showed on screen: "gui", its immediate-mode GUI draw list in drawing order
/// (kind, rect [x, y, w, h] from the top left, text, texture, tint, depth; buttons also whether
/// pressed), and "ui_labels", every shown UI label (object path, text as shown, rect [x, y, w, h]
/// from the bottom left, colour, font size).
Value gui_state(Game& game);

/// Writes `dump_state(game)` as JSON to `file`; false with `error` when the file cannot be written.
bool write_state_dump(Game& game, const std::filesystem::path& file, std::string& error);
/// Writes `dump` as JSON to `file`; false with `error` when the file cannot be written.
bool write_dump(const Value& dump, const std::filesystem::path& file, std::string& error);

}  // namespace sg
