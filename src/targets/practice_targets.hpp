// Practice targets: boards on a hinge that swing down when hit and stand up again (`Target`,
// `Target2`), targets shown and hidden at once (`TargetMesh`), an animated pop-up target
// (`TargetScript_1`), the damage relays on their colliders, and the sequencers that run the training
// drill: after a countdown, one random target at a time.
//
// Three families, each one implementation over a table below: the swinging boards, the sequencers
// and the relays. A row names the classes its class works with: a board's sequencer, the targets a
// sequencer drives or a relay passes hits on to.
//
// A swing ends when the pivot is within `kSameRotation` of its goal either way round (q and -q are
// one rotation), so no routine turns for ever. The rise and fall routines a sequencer starts run
// under it and hold a handle to their board, so a board destroyed meanwhile ends them; the drill
// picks, through the game's random generator, among the boards still there.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/base/listeners.hpp"
#include "platform/classes/family.hpp"
#include "platform/classes/needs.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/render.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// What the practice targets do, for whoever listens (the headless report, tests).
struct TargetEvents {
  Listeners<const Component&> raised;      ///< a target starts to rise, or is shown
  Listeners<const Component&> lowered;     ///< a target starts to fall, or is hidden
  Listeners<const Component&, bool> hit;   ///< a hit reached a target; false: it was down and ignored it
  Listeners<const Component&, int> state;  ///< a sequencer went to this state
};

/// What tells the swinging boards apart: one row per class.
struct SwingRow {
  const char* name;
  const char* sequencer;  ///< the class of its sequencer (`targetManager`)
  float fall_delay;       ///< seconds of game time between an accepted hit and the fall
  bool rise_sound;        ///< has `play`, played as it starts to rise
  bool hands_off;         ///< in training, a finished fall asks the sequencer for the next target
};

/// What tells the sequencers apart: one row per class.
struct SequencerRow {
  const char* name;
  const char* target;  ///< the class of the targets it drives (`allTargets`)
  float countdown;     ///< seconds from "Action" to the first target of the drill; 0: no drill at all
  constexpr bool training() const { return countdown > 0; }
};

/// What tells the damage relays apart: one row per class.
struct RelayRow {
  const char* name;
  const char* target;  ///< the class of the target it passes hits on to (`mainDamageReceiver`)
};

// clang-format off
inline constexpr SwingRow kSwingTargets[] = {
  {.name = "Target",  .sequencer = "TargetManager",  .fall_delay = 0.2f, .rise_sound = true,  .hands_off = true},
  {.name = "Target2", .sequencer = "TargetManager2", .fall_delay = 0.4f, .rise_sound = false, .hands_off = false},
};
inline constexpr SequencerRow kTargetSequencers[] = {
  {.name = "TargetManager",  .target = "Target",     .countdown = 5},
  {.name = "meshManager",    .target = "TargetMesh", .countdown = 4},
  {.name = "TargetManager2", .target = "Target2",    .countdown = 0},
};
inline constexpr RelayRow kDamageRelays[] = {
  {.name = "ObjectDamage",  .target = "Target"},
  {.name = "ObjectDamage2", .target = "Target2"},
  {.name = "MeshDamage",    .target = "TargetMesh"},
};
// clang-format on

template <ClassName N>
class SwingTarget;
template <ClassName N>
class TargetSequencer;
class TargetMesh;

/// The practice target class called `N`: a swinging board, or the mesh target.
template <ClassName N>
struct PracticeTargetNamed : std::type_identity<SwingTarget<N>> {};
template <>
struct PracticeTargetNamed<"TargetMesh"> : std::type_identity<TargetMesh> {};
template <ClassName N>
using PracticeTarget = typename PracticeTargetNamed<N>::type;

/// Two rotations closer than this (|dot| of the quaternions) count as equal: the swing has arrived.
inline constexpr float kSameRotation = 0.999999f;
/// The swing's goal angles about the pivot's local Z axis, degrees.
inline constexpr float kRaisedAngle = -90, kLoweredAngle = 0;

/// A board that swings up and down on `pivot`. A hit while it stands knocks it down after the row's
/// delay; in free mode it rises again after `resetTime`, in training the sequencer decides.
template <ClassName N>
class SwingTarget : public Component {
  static constexpr const SwingRow& R = row_named(kSwingTargets, N.view());

 public:
  SG_FIELDS_BEGIN(SwingTarget);
  SG_STATE(Quat, targetrotation) = Quat::identity();  ///< goal of the running swing, shared by rise and fall
  SG_STATE(float, targetAngle) = 0;                   ///< goal angle, degrees
  SG_FIELD(float, smooth) = 10;                       ///< share of the remaining turn per second
  SG_FIELD(bool, showTarget) = false;                 ///< stands and accepts hits
  SG_FIELD(Handle<SceneObject>, pivot);
  SG_FIELD(Handle<TargetSequencer<ClassName(R.sequencer)>>, targetManager);
  SG_FIELD(float, resetTime) = 5;  ///< seconds a fallen target stays down in free mode
  SG_FIELD(bool, trainingMode) = false;
  SG_FIELD_IF(R.rise_sound, Handle<AudioSource>, play);
  SG_FIELDS_END();

  static void describe(ClassBuilder<SwingTarget>& c);
  /// A hit: a standing target falls (the amount plays no part); a lowered one ignores it.
  void FinalDamage(float damage);
  /// Rises to -90 degrees about the pivot's Z axis (a routine: the caller's component runs it).
  Routine TargetUp();
  /// Waits the row's delay, then falls to 0 degrees; then resets (free mode) or hands off (training).
  Routine TargetDown();
  /// Waits `resetTime`, then rises unless training has begun meanwhile.
  Routine ResetTarget();

 private:
  /// Turns the pivot toward `targetrotation` every frame until it arrives.
  Routine swing(Handle<SwingTarget> self);
};

/// A target shown and hidden at once (its renderer and box collider switched).
class TargetMesh : public Component {
 public:
  SG_FIELDS_BEGIN(TargetMesh);
  SG_FIELD(bool, showTarget) = false;
  SG_FIELD(Handle<TargetSequencer<"meshManager">>, targetManager);
  SG_FIELD(bool, trainingMode) = false;
  SG_FIELD(Handle<MeshRenderer>, Mesh);
  SG_FIELD(Handle<BoxCollider>, box);
  SG_FIELDS_END();

  static void describe(ClassBuilder<TargetMesh>& c);
  /// A hit: a shown target is hidden; a hidden one ignores it.
  void FinalDamage(float damage);
  /// Shows the renderer and the box.
  void TargetUp();
  /// Hides them; while the sequencer's drill runs, asks it for the next target.
  void TargetDown();

 private:
  void show(bool on);
};

/// Drives a row of targets: free shooting from the first frame; "Action" lowers them all, counts
/// down and then raises one random target at a time, for good.
template <ClassName N>
class TargetSequencer : public Component {
  static constexpr const SequencerRow& R = row_named(kTargetSequencers, N.view());

 public:
  using TargetType = PracticeTarget<ClassName(R.target)>;
  SG_FIELDS_BEGIN(TargetSequencer);
  SG_FIELD(std::vector<Handle<TargetType>>, allTargets);
  SG_FIELD(int, state) = 0;  ///< 0 free shooting, 1 countdown, 2 drill
  SG_FIELD_IF(R.training(), Handle<AudioSource>, aSource);
  SG_FIELD_IF(R.training(), AudioClipRef, countdownSound);
  SG_FIELDS_END();

  static void describe(ClassBuilder<TargetSequencer>& c);
  void on_first_frame();
  /// The "Action" message (rows with a drill): starts the training in state 0, else nothing.
  void Action();
  /// Lowers every target in training mode and starts the countdown.
  void StartTraining();
  /// Raises one target picked at random (any of them, standing or not).
  void NextTarget();

 private:
  Routine Ready();
  void set_state(int s);
  void raise(TargetType& t);
  void lower(TargetType& t);
  std::vector<TargetType*> live_;  // the targets still there, for NextTarget
};

/// On a collider of a target: passes every "Damage" message on to the target's `FinalDamage`.
template <ClassName N>
class DamageRelay : public Component {
  static constexpr const RelayRow& R = row_named(kDamageRelays, N.view());

 public:
  SG_FIELDS_BEGIN(DamageRelay);
  SG_FIELD(Handle<PracticeTarget<ClassName(R.target)>>, mainDamageReceiver);
  SG_FIELDS_END();
  static void describe(ClassBuilder<DamageRelay>& c);
  void Damage(float amount);
};

/// A pop-up target on clips: once hit (`DoHit`, or the "Damage" message) it plays "target_down",
/// stays down for a random time between `minTime` and `maxTime`, then plays "target_up".
class TargetScript_1 : public Component {
 public:
  SG_FIELDS_BEGIN(TargetScript_1);
  SG_FIELD(float, randomTime) = 0;  ///< drawn again every frame
  SG_FIELD(bool, routineStarted) = false;
  SG_FIELD(bool, DoHit) = false;
  SG_FIELD(float, minTime) = 0;
  SG_FIELD(float, maxTime) = 0;
  SG_FIELD(AudioClipRef, upSound);
  SG_FIELD(AudioClipRef, downSound);
  SG_FIELD(Handle<AudioSource>, audioSource);
  SG_FIELDS_END();

  static void describe(ClassBuilder<TargetScript_1>& c);
  void needs(Needs& n) const { n.clips = {"target_down", "target_up"}; }
  void on_frame();
  /// The hit path: a bullet's "Damage" sets `DoHit`.
  void Damage(float amount);

 private:
  Routine DelayTimer(float wait);
  void play(const char* clip, const AudioClipRef& sound);
};

}  // namespace sg
