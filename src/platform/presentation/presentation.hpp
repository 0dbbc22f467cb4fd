// One call that installs every presentation model (screen, assets, drawing, animation, sound, GUI,
// UI, pointer events), so their input and frame hooks run from the first frame on. Each model also
// installs itself on first use; the runner and the desktop call this before the first frame.
#pragma once

namespace sg {

class Game;

/// Installs the presentation models of `game` (idempotent).
void install_presentation(Game& game);

}  // namespace sg
