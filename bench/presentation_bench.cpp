// The presentation's share of a frame: 1,000 mesh renderers, 200 animated objects and 200 UI labels,
// against the same objects stepped with no presentation components (the baseline). The desktop
// case opens a hidden window (run under xvfb-run) and reports frames per second under llvmpipe.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "app/desktop.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/presentation/render.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

constexpr int kRenderers = 1000, kAnimated = 200, kLabels = 200;
constexpr float kFrame = 1 / 60.0f;

void build(Game& g, bool presentation) {
  if (presentation) install_presentation(g);
  SceneObject& cam = g.create_object("cam");
  cam.set_tag("MainCamera");
  if (presentation) cam.add<Camera>(), g.create_object("sun").add<Light>();
  MeshRef cube = assets_of(g).ref<Mesh>("builtin:cube");
  AnimClip sway;
  sway.name = "Sway";
  sway.length = 2;
  sway.wrap = AnimClip::Wrap::Loop;
  sway.curves.push_back(
      {"", AnimCurve::Property::Position, {{0, {0, 0, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 0}}}});
  sway.curves.push_back({"", AnimCurve::Property::Rotation, {{0, {0, 0, 0}}, {2, {0, 360, 0}}}});
  for (int i = 0; i < kRenderers; ++i) {
    SceneObject& o = g.create_object("r");
    // A grid in front of the camera, a quarter of it out of view (behind the camera).
    float depth = 30.0f + static_cast<float>(i % 7);
    o.transform().set_position({static_cast<float>(i % 40 - 20) * 1.5f, static_cast<float>(i / 40 % 25 - 12),
                                i % 4 == 3 ? -depth : depth});
    if (presentation) {
      auto& r = o.add<MeshRenderer>();
      r.mesh = cube;
      r.shared_material().color = Color{0.5f, 0.6f, 0.7f, 1};
    }
    if (i < kAnimated && presentation) {
      auto& p = o.add<ClipPlayer>();
      p.animate_off_screen = true;
      p.add_clip(sway);
      p.play("Sway");
    }
  }
  for (int i = 0; i < kLabels; ++i) {
    SceneObject& o = g.create_object("label");
    if (!presentation) continue;
    Label& l = o.add<Label>();
    l.text = "Score : " + std::to_string(i);
    l.anchor_min = l.anchor_max = {static_cast<float>(i % 10) / 10, static_cast<float>(i / 10) / 20};
  }
}

void BM_FrameBaseline(benchmark::State& state) {
  Game g;
  build(g, false);
  for (auto _ : state) g.step(kFrame);
}
BENCHMARK(BM_FrameBaseline);

void BM_FrameWithPresentation(benchmark::State& state) {
  Game g;
  build(g, true);
  for (auto _ : state) g.step(kFrame);
  size_t items = presentation_of(g).items().size();
  state.counters["items"] = static_cast<double>(items);
  // The animated ones sway about the camera's place, in view; a quarter of the others is behind it.
  constexpr size_t kInView = kRenderers - (kRenderers - kAnimated) / 4;
  if (items != kInView) state.SkipWithError("the renderers out of view were not culled");
}
BENCHMARK(BM_FrameWithPresentation);

// Renderers that stand still keep their world bounds and matrix from frame to frame. Three cases of
// 1,000 still renderers (no animation, no labels): as they are; with each one set to its own place
// every frame, so every bounds and matrix is computed again; and the same moves with no
// presentation, the moves' own cost. The gain of the kept bounds is the second less the first and
// the third.
std::vector<SceneObject*> still_renderers(Game& g, bool presentation) {
  if (presentation) install_presentation(g);
  SceneObject& cam = g.create_object("cam");
  cam.set_tag("MainCamera");
  if (presentation) cam.add<Camera>();
  MeshRef cube = assets_of(g).ref<Mesh>("builtin:cube");
  std::vector<SceneObject*> all;
  for (int i = 0; i < kRenderers; ++i) {
    SceneObject& o = g.create_object("r");
    // Children of a root, as scenery usually is, so a move goes through the hierarchy.
    SceneObject& parent = g.create_object("p");
    o.transform().set_parent(&parent.transform());
    parent.transform().set_position({static_cast<float>(i % 40 - 20) * 1.5f,
                                     static_cast<float>(i / 40 % 25 - 12),
                                     30.0f + static_cast<float>(i % 7)});
    parent.transform().set_euler_angles({0, static_cast<float>(i % 90), 0});
    if (presentation) o.add<MeshRenderer>().mesh = cube;
    all.push_back(&o);
  }
  return all;
}

void BM_FrameStillRenderers(benchmark::State& state) {
  Game g;
  still_renderers(g, true);
  for (auto _ : state) g.step(kFrame);
  state.counters["items"] = static_cast<double>(presentation_of(g).items().size());
}
BENCHMARK(BM_FrameStillRenderers);

// Each frame, every renderer is set to its own place (a move as far as its transform knows).
void step_moving_all(benchmark::State& state, bool presentation) {
  Game g;
  auto all = still_renderers(g, presentation);
  for (auto _ : state) {
    for (SceneObject* o : all) o->transform().set_local_position(o->transform().local_position());
    g.step(kFrame);
  }
}

void BM_FrameStillRenderersMoved(benchmark::State& state) { step_moving_all(state, true); }
BENCHMARK(BM_FrameStillRenderersMoved);

void BM_MovesOnly(benchmark::State& state) { step_moving_all(state, false); }
BENCHMARK(BM_MovesOnly);

void BM_DesktopFrame(benchmark::State& state) {
  if (!desktop_available()) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  constexpr int kFrames = 120;
  for (auto _ : state) {
    Game g;
    build(g, true);
    DesktopOptions o;
    o.frames = kFrames;
    o.hidden = true;
    o.mute = true;
    auto t0 = std::chrono::steady_clock::now();
    run_desktop(g, o);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["fps"] = kFrames / s;
  }
}
BENCHMARK(BM_DesktopFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
