/*
 * Prints toolkit and side-scene events as text: one callback, added to both event lists, names the
 * component and passes its message to line(), which stamps frame and time.
 */
#include "app/toolkit_report.hpp"

#include <cstdio>
#include <ostream>

#include "platform/runtime/game.hpp"
#include "sidescenes/side_scene_events.hpp"
#include "toolkit/toolkit_events.hpp"

namespace sg {

ToolkitReport::ToolkitReport(Game& game, std::ostream& out) : game_(game), out_(out) {
  auto print = [this](const Component& c, std::string_view what) {
    line(std::string(c.class_info().name) + " " + c.object().path() + ": " + std::string(what));
  };
  ids_[0] = game.shared<ToolkitEvents>().acted.add(print);
  ids_[1] = game.shared<SideSceneEvents>().happened.add(print);
}

ToolkitReport::~ToolkitReport() {
  // The callback captured this, so an event after destruction would reach a dead report.
  game_.shared<ToolkitEvents>().acted.remove(ids_[0]);
  game_.shared<SideSceneEvents>().happened.remove(ids_[1]);
}

void ToolkitReport::line(const std::string& what) {
  char buf[64];
  // Frames print counted from one: frame_count 0 at time 0 gives "[frame 1, 0.000 s] ".
  std::snprintf(buf, sizeof buf, "[frame %llu, %.3f s] ",
                static_cast<unsigned long long>(game_.time().frame_count + 1), game_.time().time);
  out_ << buf << what << '\n';
}

}  // namespace sg
