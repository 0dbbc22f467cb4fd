// A frame of a scripted run whose timeline holds many events still to come, against the same frame
// with an empty timeline: a frame should cost what is due, not what waits.
#include <benchmark/benchmark.h>

#include <string>

#include "app/input_timeline.hpp"
#include "platform/runtime/game.hpp"

namespace {

constexpr float kFrame = 1 / 60.0f;  // s
constexpr int kWaiting = 100'000;

/// A timeline of `n` key presses far in the future, half by frame and half by game time.
sg::InputTimeline waiting(int n) {
  std::string text = "{\"events\": [";
  for (int i = 0; i < n; ++i) {
    if (i) text += ',';
    text += i % 2 ? "{\"frame\": " + std::to_string(1'000'000 + i) + ", \"key_down\": \"A\"}"
                  : "{\"time\": " + std::to_string(100'000 + i) + ", \"key_down\": \"A\"}";
  }
  text += "]}";
  std::string error;
  auto t = sg::InputTimeline::parse(text, "bench.json", error);
  return t ? *t : sg::InputTimeline();
}

void BM_FrameWithWaitingEvents(benchmark::State& state) {
  sg::Game g;
  g.create_object("Anchor");
  sg::InputTimeline t = waiting(static_cast<int>(state.range(0)));
  if (static_cast<int64_t>(t.events().size()) != state.range(0)) state.SkipWithError("timeline not parsed");
  t.attach(g);
  for (auto _ : state) g.step(kFrame);
  benchmark::DoNotOptimize(g.time().frame_count);
}
BENCHMARK(BM_FrameWithWaitingEvents)->Arg(0)->Arg(kWaiting);

}  // namespace

BENCHMARK_MAIN();
