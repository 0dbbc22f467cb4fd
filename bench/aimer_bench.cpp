// One gyroscope aimer's frame work against the bare quaternion arithmetic it does. The aimers run
// every frame on the view, so the goal is at most 3x. Each pair reads the same readings from a
// table (a new one every iteration, so nothing can be hoisted out of the loop):
//   - a rate integrator (Gyr_Aim: gain 60 x frame time, fine aim on button 1) against turning a
//     quaternion by Euler(-60 r.x dt, -60 r.y dt, 0);
//   - a plain attitude mapper (Vr_Off) against Euler(0, -drag, 0) x Euler(90, 0, 0) x a x Euler(0, 0, 180);
//   - the calibrated heading mapper (TurretRotation) against its three products, yaw and turn.
// The aimer's side adds what a player relies on: the bad-reading checks, the zoom share, the clutch,
// calibration requests and the dead zone, and the write to a transform in a scene.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

#include "aiming/attitude_aimers.hpp"
#include "aiming/rate_aimers.hpp"
#include "platform/base/random.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

using Gyr_Aim = RateAimer<"Gyr_Aim">;
using Vr_Off = AttitudeMap<"Vr_Off">;

constexpr float kFrame = 1 / 60.0f;
constexpr size_t kReadings = 1024;

struct Readings {
  std::array<Vec3, kReadings> rates;
  std::array<Quat, kReadings> attitudes;
  Readings() {
    Random r(7);
    for (size_t i = 0; i < kReadings; ++i) {
      rates[i] = {r.range(-2.0f, 2.0f), r.range(-2.0f, 2.0f), r.range(-2.0f, 2.0f)};
      attitudes[i] = Quat::euler(r.range(-80.0f, 80.0f), r.range(-180.0f, 180.0f), r.range(-30.0f, 30.0f));
    }
  }
};
const Readings& readings() {
  static const Readings r;
  return r;
}

/// A view camera (with a child, as the rifle's is) carrying one aimer, after its first frame.
template <class Aimer>
struct View {
  Game game;
  SceneObject& view = game.create_object("View");
  Aimer* aimer;
  View() {
    view.add<Camera>().field_of_view = 60;
    game.create_object("Gun", &view);
    game.input().set_has_gyroscope(true);
    aimer = &view.add<Aimer>();
    game.step(kFrame);
    game.step(kFrame);
  }
};

/// What an aimer reads from the gyroscope: the rate integrators a rotation rate, the mappers an
/// attitude.
struct Rates {
  static void feed(Gyroscope& g, const Readings& r, size_t i) { g.rotation_rate_unbiased = r.rates[i]; }
};
struct Attitudes {
  static void feed(Gyroscope& g, const Readings& r, size_t i) { g.attitude = r.attitudes[i]; }
};

/// One aimer's frame on the view, a new reading every iteration.
template <class Aimer, class Input>
void BM_AimerFrame(benchmark::State& state) {
  View<Aimer> v;
  const Readings& r = readings();
  Gyroscope& gyro = v.game.input().gyro();
  size_t i = 0;
  for (auto _ : state) {
    Input::feed(gyro, r, i++ & (kReadings - 1));
    v.aimer->on_frame();
  }
  benchmark::DoNotOptimize(v.view.transform().rotation());
}

void BM_RateAimerArithmetic(benchmark::State& state) {
  const Readings& r = readings();
  Quat q = Quat::identity();
  float dt = kFrame;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dt);
    Vec3 rate = r.rates[i++ & (kReadings - 1)];
    q = q * Quat::euler(-60 * rate.x * dt, -60 * rate.y * dt, 0);
    benchmark::DoNotOptimize(q);
  }
}

void BM_AttitudeMapperArithmetic(benchmark::State& state) {
  const Readings& r = readings();
  float drag = 0;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(drag);  // read every frame, as the mapper does
    Quat a = r.attitudes[i++ & (kReadings - 1)];
    Quat q = Quat::euler(0, -drag, 0) * kQuarterTurnX * a * kHalfTurnZ;
    benchmark::DoNotOptimize(q);
  }
}

void BM_HeadingMapperArithmetic(benchmark::State& state) {
  const Readings& r = readings();
  float calibration = 12;
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(calibration);
    Quat a = r.attitudes[i++ & (kReadings - 1)];
    Quat q = Quat::euler(90, 180, 0) * (a * kHalfTurnZ);
    float yaw = q.to_euler().y;
    benchmark::DoNotOptimize(yaw);
    q = Quat::angle_axis(-calibration, Vec3::up()) * q;
    benchmark::DoNotOptimize(q);
  }
}

BENCHMARK_TEMPLATE(BM_AimerFrame, Gyr_Aim, Rates)->Name("BM_RateAimerFrame");
BENCHMARK(BM_RateAimerArithmetic);
BENCHMARK_TEMPLATE(BM_AimerFrame, Vr_Off, Attitudes)->Name("BM_AttitudeMapperFrame");
BENCHMARK(BM_AttitudeMapperArithmetic);
BENCHMARK_TEMPLATE(BM_AimerFrame, TurretRotation, Attitudes)->Name("BM_HeadingMapperFrame");
BENCHMARK(BM_HeadingMapperArithmetic);

}  // namespace
}  // namespace sg

BENCHMARK_MAIN();
