// The scoring's two speed goals, each against a baseline in another unit, in the same run:
//
// - 1,000 adders acting in one frame cost at most 2x the count changes and label writes they make,
//   done bare (`ScoreWritesBare`: the same score, countdown and label, written directly);
// - 100 pop-ups on screen: the GUI pass's pop-up work stays under 0.1 ms (`PopupsGuiPass`, against
//   `PopupLabelsBare`, the same labels put on the draw list directly), and a steady frame with them
//   allocates nothing (the counter `allocations_per_frame` of `PopupsSteadyFrame`; an error if not 0).
//
// Read the _median rows of interleaved repetitions:
//   score_bench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//               --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <vector>

#include "flow/level_timers.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"
#include "scoring/popups.hpp"
#include "scoring/score_adders.hpp"
#include "scoring/score_counters.hpp"
#include "support/counting_new.hpp"
#include "support/score_baseline.hpp"

namespace {

using sg::Count;
using Adder = sg::ScoreAdder<"All_BodyAnim">;  // countdown + 1 s, score + 2, the score's label
using Popup = sg::Popup<"Point">;              // the two-label pop-up, shadow and value

constexpr float kFrame = 1.0f / 60;
constexpr int kAdders = 1000, kPopups = 100;

/// A HUD with the score's counter and its label, and 1,000 adders that have not acted.
struct AdderField {
  sg::Game game;
  sg::Label* label = nullptr;
  std::vector<Adder*> adders;
  AdderField() {
    label = &game.create_object("ScoreText").add<sg::Label>();
    auto& gm = game.create_object("GameM").add<sg::Counter<"GameM">>();
    gm.coinText = *label;
    gm.DAchive1 = game.create_object("Achieve1");
    gm.DAchive2 = game.create_object("Achieve2");
    game.step(kFrame);
    for (int i = 0; i < kAdders; ++i) {
      sg::SceneObject& o = game.create_object("Adder");
      o.set_active(false);
      adders.push_back(&o.add<Adder>());
    }
  }
};

// What a frame's first-frame pass runs for each adder, 1,000 in a row.
void AddersAct(benchmark::State& state) {
  AdderField f;
  for (auto _ : state) {
    for (Adder* a : f.adders) a->act();
    benchmark::ClobberMemory();
  }
  if (f.label->text.rfind("Score:  ", 0) != 0) state.SkipWithError("the label was not written");
}

void ScoreWritesBare(benchmark::State& state) {
  AdderField f;
  int32_t& score = sg::count_of(f.game, Count::coinScore);
  float& seconds = sg::level_addtime(f.game);
  for (auto _ : state) {
    sg::bench::bare_score_writes(score, seconds, f.label->text, kAdders);
    benchmark::ClobberMemory();
  }
}

/// 100 pop-ups spread across the view of a main camera, after their first frames.
struct PopupField {
  sg::Game game;
  std::vector<Popup*> popups;
  PopupField() {
    sg::install_presentation(game);
    sg::SceneObject& cam = game.create_object("Camera");
    cam.set_tag("MainCamera");
    cam.add<sg::Camera>();
    for (int i = 0; i < kPopups; ++i) {
      sg::SceneObject& o = game.create_object("Hit");
      o.transform().set_position({static_cast<float>(i % 10) - 5, static_cast<float>(i / 10) - 5, 20});
      Popup& p = o.add<Popup>();
      p.Point = static_cast<float>(i);
      popups.push_back(&p);
    }
    game.step(kFrame);
  }
};

void PopupsGuiPass(benchmark::State& state) {
  PopupField f;
  sg::Gui& gui = sg::gui_of(f.game);
  for (auto _ : state) {
    gui.draw_scene();  // the pass starts with an empty list, as every frame's does
    for (Popup* p : f.popups) {
      p->GetHitEffect = 0;  // always opaque: every iteration draws every label
      p->on_gui();
    }
    benchmark::ClobberMemory();
  }
  if (gui.draw_list().size() != 2 * kPopups) state.SkipWithError("not every pop-up drew its labels");
}

void PopupLabelsBare(benchmark::State& state) {
  PopupField f;
  sg::Gui& gui = sg::gui_of(f.game);
  std::vector<sg::bench::BareLabel> labels;
  for (Popup* p : f.popups) {
    const float x = sg::main_camera(f.game)->world_to_screen(p->PointPosition).x;
    labels.push_back({{x + 8, p->targY - 2, 80, 70}, "+" + sg::float_text(p->Point), p->PointSkinShadow});
    labels.push_back({{x + 10, p->targY, 120, 120}, "   " + sg::float_text(p->Point), p->PointSkin});
  }
  for (auto _ : state) {
    gui.draw_scene();
    sg::bench::bare_labels(gui, labels);
    benchmark::ClobberMemory();
  }
}

void PopupsSteadyFrame(benchmark::State& state) {
  PopupField f;
  for (int i = 0; i < 3; ++i) f.game.step(kFrame);  // room made
  size_t allocations = 0, frames = 0;
  for (auto _ : state) {
    for (Popup* p : f.popups) p->GetHitEffect = 0;
    const size_t before = counting_new::allocations.load();
    f.game.step(kFrame);
    allocations += counting_new::allocations.load() - before;
    ++frames;
  }
  state.counters["allocations_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  if (allocations != 0) state.SkipWithError("a steady frame with 100 pop-ups allocated");
}

BENCHMARK(AddersAct);
BENCHMARK(ScoreWritesBare);
BENCHMARK(PopupsGuiPass);
BENCHMARK(PopupLabelsBare);
BENCHMARK(PopupsSteadyFrame);

}  // namespace

BENCHMARK_MAIN();
