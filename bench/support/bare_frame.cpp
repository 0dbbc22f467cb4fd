/*
 * Steps a game that has presentation installed until it settles, then times each further step on
 * the thread's CPU clock, so time the thread spends descheduled is not counted. The sorted samples
 * give the median and the worst frame.
 */
#include "support/bare_frame.hpp"

#include <time.h>

#include <algorithm>
#include <vector>

#include "platform/presentation/presentation.hpp"
#include "platform/runtime/game.hpp"

namespace sg::bench {

void bare_frames(benchmark::State& state, int frames) {
  constexpr float kFrame = 1 / 60.0f;  // s
  constexpr int kSettle = 600;         // as the scenes settle
  Game g;
  install_presentation(g);
  for (int i = 0; i < kSettle; ++i) g.step(kFrame);
  std::vector<double> times;
  times.reserve(static_cast<size_t>(frames));
  for (auto _ : state) {
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    g.step(kFrame);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    times.push_back(static_cast<double>(b.tv_sec - a.tv_sec) +
                    static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9);
  }
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  // For an even count this is the upper of the two middle samples: index 10,000 of 20,000.
  state.counters["median_us"] = times[times.size() / 2] * 1e6;
  state.counters["worst_us"] = times.back() * 1e6;
}

}  // namespace sg::bench
