// Where the running level stands, shared by its outcome managers and its countdowns: once it has
// ended (won, lost, or out of time) its clocks stand still and no other ending can follow, until a
// continue gives time back and opens it again.
#pragma once

#include <string>

#include "platform/base/listeners.hpp"
#include "platform/runtime/fwd.hpp"

namespace sg {

/// Who hears levels end (the headless report, the win screen's progress, tests): what ended it,
/// whether it was won, and why it was lost ("" when won or when nothing said why).
struct LevelOutcomeEvents {
  Listeners<const Component&, bool, const std::string&> ended;
};

/// The running level's state, shared by the whole running game.
struct LevelState {
  bool over = false;  ///< ended: no clock runs and no other ending comes
};

/// Starts the level afresh (its managers and countdowns call it on their first frame).
void start_level(Game& game);
/// Whether the running level has ended.
bool level_over(Game& game);
/// Ends the running level for `by`, won or lost (saying `why`), and tells the listeners. False, and
/// nothing changes, when it has already ended.
bool end_level(const Component& by, bool won, const std::string& why);
/// Opens an ended level again (a continue gave time back): the clocks run and an ending may come.
void reopen_level(Game& game);

}  // namespace sg
