// A message by interned name to an object with four components (one handles it) against a direct
// virtual call doing the same work.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "platform/runtime/game.hpp"

namespace {

// Both receivers store the amount and nothing else: a `+=` would chain every call to the one
// before through memory (load, add, store, load again) and time that chain instead of the call.
struct Target : sg::Component {
  float last = 0;
  void Damage(float amount) { last = amount; }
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

// The baseline: a virtual call through a pointer the compiler knows nothing of. There are three
// overrides and the pointer passes through DoNotOptimize each time, so the call stays an indirect
// `call *` through the table (with one override the compiler called it directly and inlined it).
struct VirtualTarget {
  virtual ~VirtualTarget() = default;
  virtual void Damage(float amount) = 0;
};
template <int K>
struct VirtualTargetImpl : VirtualTarget {
  float last = 0;
  void Damage(float amount) override { last = amount * K; }
};

void BM_DirectVirtualCall(benchmark::State& state) {
  std::array<std::unique_ptr<VirtualTarget>, 3> all{std::make_unique<VirtualTargetImpl<1>>(),
                                                    std::make_unique<VirtualTargetImpl<2>>(),
                                                    std::make_unique<VirtualTargetImpl<3>>()};
  auto& t = static_cast<VirtualTargetImpl<1>&>(*all[0]);
  VirtualTarget* p = all[0].get();
  unsigned n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);
    // Each call hands over a new amount (from an integer count: a float sum would chain the
    // iterations instead), so the last amount shows that every call was made.
    p->Damage(static_cast<float>(n++ & 1023u));
  }
  if (n > 0 && t.last != static_cast<float>((n - 1) & 1023u))
    state.SkipWithError("the virtual call was not made");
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
  if (t.last != 1.0f) state.SkipWithError("the message was not delivered");
}
BENCHMARK(BM_MessageToFourComponents);

}  // namespace

BENCHMARK_MAIN();
