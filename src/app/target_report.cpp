/*
 * Subscribes to the game's shared target and zone events and prints one stamped line per event as
 * it is raised. The constructor registers the listeners and the destructor removes them; all of
 * them print through the same line function.
 */
#include "app/target_report.hpp"

#include <cstdio>
#include <ostream>

#include "platform/runtime/game.hpp"
#include "targets/practice_targets.hpp"
#include "targets/trigger_zones.hpp"

namespace sg {

namespace {
const char* state_name(int s) {
  switch (s) {
    case 0:
      return "free shooting";
    case 1:
      return "countdown";
    case 2:
      return "training";
    default:
      return "unknown";
  }
}
}  // namespace

// Each listener captures this, so it must not outlive the report. The first four ids belong to
// TargetEvents, the last to ZoneEvents.
TargetReport::TargetReport(Game& game, std::ostream& out) : game_(game), out_(out) {
  auto& ev = game.shared<TargetEvents>();
  ids_[0] = ev.raised.add([this](const Component& t) { line("target " + t.object().path() + " rises"); });
  ids_[1] = ev.lowered.add([this](const Component& t) { line("target " + t.object().path() + " falls"); });
  ids_[2] = ev.hit.add([this](const Component& t, bool took) {
    line("target " + t.object().path() + (took ? " is hit" : " is hit while down: ignored"));
  });
  ids_[3] = ev.state.add([this](const Component& m, int s) {
    line(std::string(m.class_info().name) + " " + m.object().path() + ": state " + std::to_string(s) + " (" +
         state_name(s) + ")");
  });
  ids_[4] = game.shared<ZoneEvents>().acted.add([this](const Component& z, std::string_view what) {
    line(std::string(z.class_info().name) + " " + z.object().path() + ": " + std::string(what));
  });
}

// Each id goes back to the list that issued it, so the indices must match the constructor's.
TargetReport::~TargetReport() {
  auto& ev = game_.shared<TargetEvents>();
  ev.raised.remove(ids_[0]);
  ev.lowered.remove(ids_[1]);
  ev.hit.remove(ids_[2]);
  ev.state.remove(ids_[3]);
  game_.shared<ZoneEvents>().acted.remove(ids_[4]);
}

void TargetReport::line(const std::string& what) {
  char buf[64];
  // Frames are printed from one: a counter of 0 at time 0 gives "[frame 1, 0.000 s] ". snprintf
  // cuts an overlong stamp to fit the buffer.
  std::snprintf(buf, sizeof buf, "[frame %llu, %.3f s] ",
                static_cast<unsigned long long>(game_.time().frame_count + 1), game_.time().time);
  out_ << buf << what << '\n';
}

}  // namespace sg
