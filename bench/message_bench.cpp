// A message by interned name to an object with four components (one handles it) against a direct
// virtual call.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/runtime/game.hpp"

namespace {

struct Target : sg::Component {
  float taken = 0;
  void Damage(float amount) { taken += amount; }
  static void describe(sg::ClassBuilder<Target>& c) { c.action("Damage", &Target::Damage); }
};
struct Other1 : sg::Component {
  void Fire() {}
  void Reload() {}
  static void describe(sg::ClassBuilder<Other1>& c) {
    c.action("Fire", &Other1::Fire).action("Reload", &Other1::Reload);
  }
};
struct Other2 : sg::Component {
  void Shake(float) {}
  static void describe(sg::ClassBuilder<Other2>& c) { c.action("Shake", &Other2::Shake); }
};
struct Other3 : sg::Component {};

struct VirtualTarget {
  virtual ~VirtualTarget() = default;
  virtual void Damage(float amount) = 0;
};
struct VirtualTargetImpl : VirtualTarget {
  float taken = 0;
  void Damage(float amount) override { taken += amount; }
};

void BM_DirectVirtualCall(benchmark::State& state) {
  auto t = std::make_unique<VirtualTargetImpl>();
  VirtualTarget* p = t.get();
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);
    p->Damage(1.0f);
  }
  benchmark::DoNotOptimize(t->taken);
}
BENCHMARK(BM_DirectVirtualCall);

void BM_MessageToFourComponents(benchmark::State& state) {
  sg::Game g;
  sg::SceneObject& o = g.create_object("Enemy");
  o.add<Other1>();
  o.add<Other2>();
  Target& t = o.add<Target>();
  o.add<Other3>();
  const sg::Name damage("Damage");
  const sg::MessageArg arg = 1.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&o);
    o.send_message(damage, arg);
  }
  benchmark::DoNotOptimize(t.taken);
}
BENCHMARK(BM_MessageToFourComponents);

}  // namespace

BENCHMARK_MAIN();
