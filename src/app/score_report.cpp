/*
 * Prints scoring events as text while the report object lives. The constructor adds three
 * listeners to the game's shared ScoreEvents, and each formats its event and passes it to line(),
 * which puts the frame and time in front. The destructor takes the same listeners out again.
 */
#include "app/score_report.hpp"

#include <cstdio>
#include <ostream>

#include "platform/runtime/game.hpp"
#include "scoring/score_counts.hpp"

namespace sg {
namespace {
std::string who(const Component& c) {
  return std::string(c.class_info().name) + " on \"" + c.object().path() + "\"";
}
}  // namespace

ScoreReport::ScoreReport(Game& game, std::ostream& out) : game_(game), out_(out) {
  ScoreEvents& e = game.shared<ScoreEvents>();
  ids_[0] = e.changed.add([this](Count c, const Component& by, int32_t was, int32_t now) {
    line("score: " + std::string(count_name(c)) + " " + std::to_string(was) + " -> " + std::to_string(now) +
         " (" + who(by) + ")");
  });
  ids_[1] = e.counted_up.add([this](const Component& by, int32_t value) {
    line("count-up: " + who(by) + " shows " + std::to_string(value));
  });
  ids_[2] = e.results.add([this](const Component& by, const std::string& text) {
    line("results: " + who(by) + ":");
    // Splits at newlines to indent each row: "a\nb\n" gives two rows, since the final newline
    // moves at to the end, and an empty text gives none.
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      out_ << "    " << text.substr(at, end - at) << '\n';
      at = end + 1;
    }
  });
}

// The listeners capture this, so they must be gone before the object is.
ScoreReport::~ScoreReport() {
  ScoreEvents& e = game_.shared<ScoreEvents>();
  e.changed.remove(ids_[0]);
  e.counted_up.remove(ids_[1]);
  e.results.remove(ids_[2]);
}

void ScoreReport::line(const std::string& what) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "[frame %llu, %.3f s] ",
                static_cast<unsigned long long>(game_.time().frame_count + 1), game_.time().time);
  out_ << buf << what << '\n';
}

}  // namespace sg
