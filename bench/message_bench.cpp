// A message by interned name to an object with four components (one handles it) against a direct
// virtual call doing the same work; the same message by text; and tags compared and counted by
// text against the same by interned name.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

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

// An enemy with four components, one of which handles "Damage".
Target& enemy_with_four_components(sg::Game& g) {
  sg::SceneObject& o = g.create_object("Enemy");
  o.add<Other1>();
  o.add<Other2>();
  Target& t = o.add<Target>();
  o.add<Other3>();
  return t;
}

void BM_MessageToFourComponents(benchmark::State& state) {
  sg::Game g;
  Target& t = enemy_with_four_components(g);
  sg::SceneObject& o = t.object();
  const sg::Name damage("Damage");
  const sg::MessageArg arg = 1.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&o);
    o.send_message(damage, arg);
  }
  if (t.last != 1.0f) state.SkipWithError("the message was not delivered");
}
BENCHMARK(BM_MessageToFourComponents);

// The same message named by text, as scripts and tests send it: the text is looked up each time.
void BM_MessageByTextToFourComponents(benchmark::State& state) {
  sg::Game g;
  Target& t = enemy_with_four_components(g);
  sg::SceneObject& o = t.object();
  const std::string damage = "Damage";
  const sg::MessageArg arg = 1.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&o);
    benchmark::DoNotOptimize(damage.data());
    o.send_message(std::string_view(damage), arg);
  }
  if (t.last != 1.0f) state.SkipWithError("the message was not delivered");
}
BENCHMARK(BM_MessageByTextToFourComponents);

// Tags by text against tags by name: comparing one object's tag (by name, by a text it carries,
// by a text nothing ever interned, which is looked up and must not be added), and counting a tag
// over 100 objects (half of them carry it).
constexpr int kTagged = 100;
void tagged_objects(sg::Game& g) {
  for (int i = 0; i < kTagged; ++i) g.create_object("o").set_tag(i % 2 ? "Enemy" : "Friend");
}

void BM_CompareTagByName(benchmark::State& state) {
  sg::Game g;
  sg::SceneObject& o = g.create_object("Enemy");
  o.set_tag("Enemy");
  const sg::Name enemy("Enemy");
  for (auto _ : state) {
    benchmark::DoNotOptimize(&o);
    benchmark::DoNotOptimize(o.compare_tag(enemy));
  }
}
BENCHMARK(BM_CompareTagByName);

void BM_CompareTagByText(benchmark::State& state, const char* tag, bool matches) {
  sg::Game g;
  sg::SceneObject& o = g.create_object("Enemy");
  o.set_tag("Enemy");
  const std::string text = tag;
  for (auto _ : state) {
    benchmark::DoNotOptimize(&o);
    benchmark::DoNotOptimize(text.data());
    benchmark::DoNotOptimize(o.compare_tag(std::string_view(text)));
  }
  if (o.compare_tag(std::string_view(text)) != matches) state.SkipWithError("the tag compared wrong");
}
BENCHMARK_CAPTURE(BM_CompareTagByText, carried, "Enemy", true);
BENCHMARK_CAPTURE(BM_CompareTagByText, never_interned, "NeverATag", false);

void BM_CountWithTagByName(benchmark::State& state) {
  sg::Game g;
  tagged_objects(g);
  const sg::Name enemy("Enemy");
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = g.count_with_tag(enemy));
  if (n != kTagged / 2) state.SkipWithError("the count is wrong");
}
BENCHMARK(BM_CountWithTagByName);

void BM_CountWithTagByText(benchmark::State& state) {
  sg::Game g;
  tagged_objects(g);
  const std::string enemy = "Enemy";
  size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(enemy.data());
    benchmark::DoNotOptimize(n = g.count_with_tag(std::string_view(enemy)));
  }
  if (n != kTagged / 2) state.SkipWithError("the count is wrong");
}
BENCHMARK(BM_CountWithTagByText);

}  // namespace

BENCHMARK_MAIN();
