// Loading and building a 10,000-object scene, against the bare on-demand parse of the same text
// touching every value (the floor any reader of this file stands on): from memory, and from a file
// as the game loads its levels. On a shared machine, compare the fastest of interleaved runs:
//   scene_bench --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/data/scene_data.hpp"
#include "platform/runtime/game.hpp"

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
         " {\"class\": \"LogProbe\", \"enabled\": false, \"fields\": {\"Message\": \"block " +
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

/// The scene written to a file once, as the game reads its levels (removed when the run ends).
const std::filesystem::path& scene_file() {
  struct File {
    std::filesystem::path path;
    File() {
      path = std::filesystem::temp_directory_path() /
             ("scene_bench_" + std::to_string(static_cast<long>(getpid())) + ".json");
      std::ofstream(path, std::ios::binary) << scene_text();
    }
    ~File() {
      std::error_code ec;
      std::filesystem::remove(path, ec);
    }
  };
  static const File file;
  return file.path;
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

/// The bare parse of the file: read it into a padded buffer and walk it.
void BM_BareParseFile(benchmark::State& state) {
  simdjson::ondemand::parser parser;
  for (auto _ : state) {
    auto padded = simdjson::padded_string::load(scene_file().string());
    if (padded.error()) {
      state.SkipWithError("cannot read the scene file");
      break;
    }
    auto doc = parser.iterate(padded.value_unsafe());
    benchmark::DoNotOptimize(touch(doc.get_value()));
  }
}
BENCHMARK(BM_BareParseFile)->Unit(benchmark::kMillisecond);

void BM_ReadScene(benchmark::State& state) {
  for (auto _ : state) {
    auto r = sg::parse_scene(scene_text(), "bench.json", sg::TemplateLoader{});
    if (!r) state.SkipWithError(r.errors.front().c_str());
    benchmark::DoNotOptimize(r.value);
    state.PauseTiming();  // freeing the description is not part of reading it
    r = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReadScene)->Unit(benchmark::kMillisecond);

void BM_BuildScene(benchmark::State& state) {
  auto r = sg::parse_scene(scene_text(), "bench.json", sg::TemplateLoader{});
  if (!r) {
    state.SkipWithError(r.errors.front().c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<sg::Game>();
    state.ResumeTiming();
    game->activate_scene(r.value);
    benchmark::DoNotOptimize(game->object_count());
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildScene)->Unit(benchmark::kMillisecond);

/// Loads with `load` and builds the scene, once per iteration. Making the runtime (and its store)
/// is not part of loading, nor is freeing the game and the scene description.
template <class Load>
void load_and_build(benchmark::State& state, Load load) {
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<sg::Game>();
    state.ResumeTiming();
    auto r = load();
    if (!r) {
      state.SkipWithError(r.errors.front().c_str());
      break;
    }
    game->activate_scene(r.value);
    benchmark::DoNotOptimize(game->object_count());
    state.PauseTiming();
    game.reset();
    r = {};
    state.ResumeTiming();
  }
}

void BM_LoadAndBuildScene(benchmark::State& state) {
  load_and_build(state, [] { return sg::parse_scene(scene_text(), "bench.json", sg::TemplateLoader{}); });
}
BENCHMARK(BM_LoadAndBuildScene)->Unit(benchmark::kMillisecond);

/// What loading a level costs the game: read the file, check and decode it, build the objects.
void BM_LoadAndBuildSceneFile(benchmark::State& state) {
  load_and_build(state, [] { return sg::load_scene_file(scene_file(), sg::TemplateLoader{}); });
}
BENCHMARK(BM_LoadAndBuildSceneFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
