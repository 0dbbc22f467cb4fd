// Routine resumes against bare coroutine resumes; a frame with many waiting routines against none.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/base/std_compat.hpp"
#include "platform/runtime/game.hpp"

namespace {

constexpr float kFrame = 1 / 60.0f;  // s
constexpr int kResumers = 1'000;
constexpr int kSleepers = 100'000;

// The baseline: the smallest coroutine that suspends forever in a loop.
struct Bare {
  struct promise_type {
    Bare get_return_object() { return Bare{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  std::coroutine_handle<promise_type> h;
};
Bare bare_loop(int* n) {
  for (;;) {
    ++*n;
    co_await std::suspend_always{};
  }
}

void BM_BareCoroutineResume(benchmark::State& state) {
  int n = 0;
  std::vector<Bare> cs;
  for (int i = 0; i < kResumers; ++i) cs.push_back(bare_loop(&n));
  for (auto _ : state)
    for (Bare& c : cs) c.h.resume();
  for (Bare& c : cs) c.h.destroy();
  benchmark::DoNotOptimize(n);
  state.SetItemsProcessed(state.iterations() * kResumers);
}
BENCHMARK(BM_BareCoroutineResume);

struct Looper : sg::Component {
  int n = 0;
  sg::Routine every_frame() {
    for (;;) {
      ++n;
      co_await sg::next_frame();
    }
  }
  sg::Routine sleep() { co_await sg::seconds(1e6f); }
};

// Resumes through the scheduler: each routine waits one frame and is resumed by the due pass.
void BM_RoutineResume(benchmark::State& state) {
  sg::Game g;
  Looper& l = g.create_object("L").add<Looper>();
  for (int i = 0; i < kResumers; ++i) l.start_routine(l.every_frame());
  for (auto _ : state) {
    g.routines().set_clock(0, 0, state.iterations());
    g.routines().run_due();
  }
  benchmark::DoNotOptimize(l.n);
  state.SetItemsProcessed(state.iterations() * kResumers);
}
BENCHMARK(BM_RoutineResume);

void BM_FrameWithSleepingRoutines(benchmark::State& state) {
  sg::Game g;
  Looper& l = g.create_object("L").add<Looper>();
  for (int i = 0; i < state.range(0); ++i) l.start_routine(l.sleep());
  for (auto _ : state) g.step(kFrame);
}
BENCHMARK(BM_FrameWithSleepingRoutines)->Arg(0)->Arg(kSleepers);

}  // namespace

BENCHMARK_MAIN();
