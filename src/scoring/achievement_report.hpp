// The one achievement the scoring reports itself: Precision, at 100, when the headshots reach their
// mark (the counter and the end-of-level count-up). The result is not waited for.
#pragma once

namespace sg {

class Game;

/// Reports progress 100 for the role "Precision" through the games services; a game data without
/// that role logs a line and reports nothing.
void report_precision(Game& game);

}  // namespace sg
