/*
 * Does the score, countdown and label writes in a plain loop, and draws prepared labels with one
 * direct GUI call each, in list order.
 */
#include "support/score_baseline.hpp"

#include <charconv>
#include <limits>

namespace sg::bench {

void bare_score_writes(int32_t& score, float& seconds, std::string& label, int n) {
  for (int i = 0; i < n; ++i) {
    // The sum is taken in 64 bits so it cannot overflow before the clamp: 2147483646 + 2 gives
    // 2147483647.
    const int64_t sum = static_cast<int64_t>(score) + 2;
    score = sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                      : static_cast<int32_t>(sum);
    seconds += 1;
    char buf[16];
    // Sixteen characters hold any int32_t (at most 11 with the sign). No terminator is written, so
    // the append below relies on r.ptr for the end.
    auto r = std::to_chars(buf, buf + sizeof buf, score);
    label.assign("Score:  ");
    label.append(buf, r.ptr);
  }
}

void bare_labels(Gui& gui, const std::vector<BareLabel>& labels) {
  for (const BareLabel& l : labels) gui.label(l.rect, l.text, l.style);
}

}  // namespace sg::bench
