// The scoring benchmark's baselines: the writes the adders and the pop-ups make, done bare, in a unit
// of their own so the compiler cannot fold them into the measured loops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/presentation/gui.hpp"

namespace sg::bench {

/// `n` times what an adder that gives a second and two points and refreshes the score writes: the
/// score (saturating), the countdown and the label "Score:  " + score.
void bare_score_writes(int32_t& score, float& seconds, std::string& label, int n);

/// A label ready to draw.
struct BareLabel {
  Rect rect;
  std::string text;
  GuiStyle style;
};
/// Puts each label on the GUI's draw list.
void bare_labels(Gui& gui, const std::vector<BareLabel>& labels);

}  // namespace sg::bench
