// A component that writes every moment it receives to a shared log ("Name.moment"), and can run a
// test's hook inside any of them.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/game.hpp"
#include "support/frames.hpp"

namespace sg::testkit {

using Log = std::vector<std::string>;

struct Recorder : Component {
  Log* log = nullptr;
  std::function<void(Recorder&, std::string_view moment)> hook;

  void note(std::string_view moment) {
    if (log) log->push_back(object().name() + "." + std::string(moment));
    if (hook) hook(*this, moment);
  }
  void on_created() { note("created"); }
  void on_enabled() { note("enabled"); }
  void on_first_frame() { note("first"); }
  void on_frame() { note("frame"); }
  void on_physics_step() { note("physics"); }
  void on_gui() { note("gui"); }
  void on_disabled() { note("disabled"); }
  void on_destroyed() { note("destroyed"); }
};

/// A template of one object called `name` carrying a Recorder that writes to `log`.
inline Template recorder_template(std::string name, Log* log, bool active = true) {
  Template t;
  t.root.name = std::move(name);
  t.root.active = active;
  t.root.with<Recorder>([log](Recorder& r) { r.log = log; });
  return t;
}

/// Whether two points are within `tol` of each other.
inline bool vec_near(Vec3 a, Vec3 b, float tol = 1e-4f) { return distance(a, b) <= tol; }

/// The headless frame length, seconds.

}  // namespace sg::testkit
