// The space shooter with 500 pooled shots in flight (each one fired again from the pool as soon as it
// leaves the play area) against the bare frame of a game with no scene (in a unit of its own): the
// frame's game work, in thread CPU time, and what it allocates once the pool is warm.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "platform/kits/pool/object_pool.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"
#include "support/bare_frame.hpp"
#include "support/counting_new.hpp"

namespace {

constexpr float kFrame = 1 / 60.0f;  // s
constexpr int kInFlight = 500;
constexpr int kFrames = 3'000;  // iterations of each case
constexpr int kWarm = 600;      // frames of firing before measuring: every copy the run needs is made

void BM_BareFrame(benchmark::State& state) { sg::bench::bare_frames(state, kFrames); }
BENCHMARK(BM_BareFrame)->Iterations(kFrames);

void BM_ShooterFrame(benchmark::State& state) {
  sg::Game::Options o;
  o.game_dir = SG_SOURCE_DIR "/game";
  sg::Game g(o);
  sg::install_presentation(g);
  if (!g.open_scene("SpaceShooter")) return state.SkipWithError("the shooter scene did not open");
  if (sg::SceneObject* waves = g.find("GameController")) waves->set_active(false);  // only the shots fly
  sg::ObjectPool& pool = sg::pool_of(g);
  sg::TemplateRef bolt = g.load_template("Bolt");
  std::vector<sg::Handle<sg::SceneObject>> shots(kInFlight);
  uint64_t fired = 0;
  // Shots leave the play area at the top and go back to the pool; each is fired again at once, spread
  // across the ship's reach, so kInFlight are always in the air.
  auto top_up = [&] {
    for (size_t i = 0; i < shots.size(); ++i) {
      if (shots[i] && shots[i]->active_self()) continue;
      float x = -6 + 12 * static_cast<float>((fired * 37) % 101) / 100.0f;
      float z = -4 + 24 * static_cast<float>(i) / kInFlight;
      shots[i] = pool.acquire(bolt, {x, 0, z}, sg::Quat::identity());
      ++fired;
    }
  };
  for (int i = 0; i < kWarm; ++i) top_up(), g.step(kFrame);
  std::vector<double> times;
  times.reserve(kFrames);
  size_t allocations_before = counting_new::allocations.load();
  for (auto _ : state) {
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    top_up();
    g.step(kFrame);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    times.push_back(static_cast<double>(b.tv_sec - a.tv_sec) +
                    static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9);
  }
  size_t allocations = counting_new::allocations.load() - allocations_before;
  std::sort(times.begin(), times.end());
  state.counters["median_us"] = times[times.size() / 2] * 1e6;
  state.counters["worst_us"] = times.back() * 1e6;
  state.counters["allocations_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(std::max<size_t>(1, times.size()));
  state.counters["in_flight"] = static_cast<double>(
      std::count_if(shots.begin(), shots.end(), [](const auto& h) { return h && h->active_self(); }));
}
BENCHMARK(BM_ShooterFrame)->Iterations(kFrames);

}  // namespace

BENCHMARK_MAIN();
