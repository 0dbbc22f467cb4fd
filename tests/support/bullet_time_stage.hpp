// A small stage for the bullet-time kit: a main camera with a listener, the action camera, presets
// and targets added by the test, and tracked bullets fired from the origin. It records what the kit
// tells its listeners as lines "<real time> <what>".
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/kits/bullettime/action_bullet.hpp"
#include "platform/kits/bullettime/action_camera.hpp"
#include "platform/kits/bullettime/action_preset.hpp"
#include "platform/kits/bullettime/bullet_hitter.hpp"
#include "platform/kits/pool/object_pool.hpp"
#include "platform/physics/physics.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"
#include "support/frames.hpp"

namespace sg::testing {

using sg::testkit::kFrame;

struct BulletTimeStage {
  Game game;
  SceneObject* view = nullptr;  // the rifle's camera
  ActionCamera* cam = nullptr;
  SceneObject* presets = nullptr;
  std::vector<std::string> events;
  std::shared_ptr<Template> bullet = std::make_shared<Template>();
  std::shared_ptr<Template> spark = std::make_shared<Template>();  // every impact effect

  explicit BulletTimeStage(bool with_camera = true) {
    physics_of(game).set_gravity({0, -9.81f, 0});
    view = &game.create_object("View");
    view->set_tag("MainCamera");
    view->add<Camera>();
    view->add<AudioListener>();
    if (with_camera) {
      SceneObject& c = game.create_object("ActionCamera");
      c.add<Camera>();
      c.add<AudioListener>();
      cam = &c.add<ActionCamera>();
    }
    presets = &game.create_object("Presets");
    bullet->name = "Round";
    bullet->root.name = "Round";
    spark->name = spark->root.name = "Spark";
    bullet->root.with<ActionBullet>([this](ActionBullet& b) {
      b.layerMask.bits = kAllLayers;
      b.impactEffect = spark;
    });
    auto& ev = game.shared<BulletTimeEvents>();
    ev.preset_picked.add([this](const ActionBullet&, const ActionPreset& p) { say("picked " + name_of(p)); });
    ev.hook.add([this](const ActionPreset&, const char* hook) { say(hook); });
    ev.time_scale.add([this](float s) {
      char b[32];
      std::snprintf(b, sizeof b, "scale %.3f", s);
      say(b);
    });
    ev.reaction.add(
        [this](const Component& r) { say("reaction " + name_of(r) + " on " + r.object().name()); });
    ev.action.add([this](const char* what) { say(std::string("action ") + what); });
  }

  static std::string name_of(const Component& c) { return c.class_info().name; }
  void say(const std::string& what) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f ", game.time().real_time);
    events.push_back(b + what);
  }

  /// Adds a preset and puts it in the camera's list.
  template <class P>
  P& preset() {
    P& p = presets->add<P>();
    if (cam) cam->presets.push_back(KindRef<ActionPreset>(Handle<ActionPreset>(&p)));
    return p;
  }

  /// A box target `size` wide at `at` with reaction `R` on it.
  template <class R>
  SceneObject& target(const char* name, Vec3 at, SceneObject* parent = nullptr, float size = 2) {
    SceneObject& o = game.create_object(name, parent);
    o.transform().set_position(at);
    o.add<BoxCollider>().size = {size, size, 0.5f};
    o.add<R>().impactEffect = spark;
    return o;
  }
  /// A plain wall (no reaction).
  SceneObject& wall(Vec3 at) {
    SceneObject& o = game.create_object("Wall");
    o.transform().set_position(at);
    o.add<BoxCollider>().size = {50, 50, 1};
    return o;
  }

  /// Fires a tracked bullet from `from` along `dir`, as the rifle does (spawn, then the direction).
  ActionBullet& fire(Vec3 from = {}, Vec3 dir = {0, 0, 1}) {
    SceneObject* b = pool_of(game).acquire(bullet, from, Quat{});
    b->transform().set_forward(dir);
    return *b->get<ActionBullet>();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) game.step(kFrame);
  }
  /// Steps until real time has passed `t` seconds more.
  void seconds(float t) { frames(static_cast<int>(t / kFrame + 0.5f)); }

  /// How many recorded events contain `what`.
  int count(const std::string& what) const {
    int n = 0;
    for (auto& e : events) n += e.find(what) != std::string::npos;
    return n;
  }
  /// The events without their times, in order, that contain one of `filter`'s words.
  std::vector<std::string> hooks() const {
    std::vector<std::string> out;
    for (auto& e : events) {
      std::string w = e.substr(e.find(' ') + 1);
      if (w.rfind("scale", 0) != 0) out.push_back(w);
    }
    return out;
  }
};

}  // namespace sg::testing
