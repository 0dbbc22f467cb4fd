// Loading and building a 10,000-object scene, against the bare on-demand parse of the same text
// touching every value (the floor any reader of this file stands on).
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>

#include "platform/game.hpp"
#include "platform/scene_data.hpp"

namespace {

constexpr int kRoots = 1000;
constexpr int kChildrenPerRoot = 9;  // 10,000 objects in all

/// A scene like the game's levels: named, tagged objects with poses and configured components.
std::string make_scene() {
  std::string s = "{\n  \"objects\": [\n";
  for (int r = 0; r < kRoots; ++r) {
    s += "    {\"name\": \"Block" + std::to_string(r) +
         "\", \"tag\": \"Enemy\", \"layer\": 8, \"position\": [" + std::to_string(r) + ".5, 0, " +
         std::to_string(r * 2) + "], \"rotation\": [0, " + std::to_string(r % 360) +
         ", 0],\n     \"components\": [{\"class\": \"Spinner\", \"fields\": {\"Axis\": [0, 1, 0], "
         "\"DegreesPerSecond\": 12.5}},"
         " {\"class\": \"DemoLogger\", \"enabled\": false, \"fields\": {\"Message\": \"block " +
         std::to_string(r) + "\", \"WatchKey\": \"\"}}],\n     \"children\": [\n";
    for (int c = 0; c < kChildrenPerRoot; ++c) {
      s += "       {\"name\": \"Part" + std::to_string(c) + "\", \"position\": [0, " + std::to_string(c) +
           ", 0.25], \"scale\": [1, 1, 1], \"components\": [{\"class\": \"Spinner\", \"fields\": "
           "{\"DegreesPerSecond\": -" +
           std::to_string(c + 1) + "}}]}";
      s += c + 1 < kChildrenPerRoot ? ",\n" : "\n";
    }
    s += "     ]}";
    s += r + 1 < kRoots ? ",\n" : "\n";
  }
  s += "  ]\n}\n";
  return s;
}

const std::string& scene_text() {
  static const std::string text = make_scene();
  return text;
}

double touch(simdjson::ondemand::value v) {
  using T = simdjson::ondemand::json_type;
  double sum = 0;
  switch (v.type()) {
    case T::object:
      for (auto f : v.get_object()) {
        sum += static_cast<double>(f.unescaped_key().value().size());
        sum += touch(f.value());
      }
      break;
    case T::array:
      for (auto i : v.get_array()) sum += touch(i.value());
      break;
    case T::number:
      sum += v.get_double();
      break;
    case T::string:
      sum += static_cast<double>(v.get_string().value().size());
      break;
    case T::boolean:
      sum += v.get_bool() ? 1 : 0;
      break;
    case T::null:
      break;
  }
  return sum;
}

void BM_BareParse(benchmark::State& state) {
  simdjson::padded_string padded(scene_text());
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    auto doc = parser.iterate(padded);
    benchmark::DoNotOptimize(touch(doc.get_value()));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * scene_text().size()));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_ReadScene(benchmark::State& state) {
  for (auto _ : state) {
    auto r = sg::parse_scene(scene_text(), "bench.json", sg::TemplateLoader{});
    if (!r) state.SkipWithError(r.errors.front().c_str());
    benchmark::DoNotOptimize(r.value);
  }
}
BENCHMARK(BM_ReadScene)->Unit(benchmark::kMillisecond);

void BM_LoadAndBuildScene(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();  // making the runtime (and its store) is not part of loading
    auto game = std::make_unique<sg::Game>();
    state.ResumeTiming();
    auto r = sg::parse_scene(scene_text(), "bench.json", sg::TemplateLoader{});
    if (!r) {
      state.SkipWithError(r.errors.front().c_str());
      break;
    }
    game->activate_scene(r.value);
    benchmark::DoNotOptimize(game->object_count());
    state.PauseTiming();  // nor is freeing the game and the scene description
    game.reset();
    r = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAndBuildScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
