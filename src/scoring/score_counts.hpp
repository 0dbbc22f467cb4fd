// The game-wide score counts that the HUD counters own and the adders change, the labels' number
// texts, and the list through which a run hears every change of a count with its cause.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/handle.hpp"
#include "platform/base/listeners.hpp"
#include "platform/presentation/ui.hpp"

namespace sg {

class Component;
class Game;

/// Which shared count. Each belongs to one counter class (named beside it), which resets it on its
/// first frame; the adders change it whether or not such a counter is in the scene.
enum class Count : uint8_t {
  coinScore,    ///< `GameM`: the level's score
  coinScore_,   ///< `GameM_`: a score of its own, apart from `GameM`'s
  HeadShot,     ///< `HeadScore`: the headshot score
  headValue,    ///< `ScoreHeadShot_`: headshots
  TValue,       ///< `ScoreT`: "T" shots
  bottleValue,  ///< `Scorebottle`: bottles
  civilValue,   ///< `ScoreCivilian`: civilians hit
  cashValue_,   ///< `ScoreCash_`: cash bottles
  Dscore,       ///< `Scorenow`: its copy of `HeadShot`, for display
  shots,        ///< `TakeAmmoScore`'s `civilValue`: the shots left
  none,         ///< no count (a row that changes nothing)
};
inline constexpr size_t kCountCount = static_cast<size_t>(Count::none);

/// The name of a count as the runs print it ("coinScore", "shots", ...).
std::string_view count_name(Count c);

/// The counts, shared by the whole running game (`game.shared<ScoreCounts>()`); all start at 0.
struct ScoreCounts {
  std::array<int32_t, kCountCount> values{};
  int32_t& operator[](Count c) { return values[static_cast<size_t>(c)]; }
};

/// Who hears the counts change (the headless run's report, tests).
struct ScoreEvents {
  /// A count changed: which, by whom (an adder, a counter's reset or refresh), from what to what.
  Listeners<Count, const Component&, int32_t, int32_t> changed;
  /// An end-of-level count-up reached its value (it shows `value`).
  Listeners<const Component&, int32_t> counted_up;
  /// A level's results were shown (their text: the shot log).
  Listeners<const Component&, const std::string&> results;
};

/// The count `c` of `game`.
int32_t& count_of(Game& game, Count c);
/// Adds `by` to count `c` (negative takes), saturating at the limits of a 32-bit int instead of
/// wrapping, and tells `ScoreEvents` (`cause` is the component that changed it). Returns the count.
int32_t add_to_count(Game& game, Count c, int64_t by, const Component& cause);
/// Sets count `c` (a counter's reset), telling `ScoreEvents` when it changes.
void set_count(Game& game, Count c, int32_t value, const Component& cause);

/// Appends an int's text ("-12").
void append_number(std::string& out, int64_t value);
/// Appends a float's default text form: the shortest text that reads back as the same float
/// ("15", "57.12", "0.4"); -0 reads "0".
void append_number(std::string& out, float value);
/// Appends a float with a fixed number of decimals (the "F1" of the labels: "12.5").
void append_fixed(std::string& out, float value, int decimals);
/// A float's default text form.
std::string float_text(float value);

/// Writes `prefix` + `value` + `suffix` into the label's text, in place (a steady label keeps its
/// room, so writing it every frame allocates nothing). A label not set is skipped.
template <class V>
void write_label(Label* label, std::string_view prefix, V value, std::string_view suffix = {}) {
  if (!label) return;
  std::string& t = label->text;
  t.assign(prefix);
  if constexpr (std::is_integral_v<V>)
    append_number(t, static_cast<int64_t>(value));
  else
    append_number(t, static_cast<float>(value));
  t.append(suffix);
}

}  // namespace sg
