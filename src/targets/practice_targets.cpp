/*
 * Takes hits on practice targets and brings the targets down and up again, alone or under a
 * sequencer. A relay hands a hit to its target's FinalDamage, which lowers a target that is up. In
 * free mode a swinging board then raises itself after a wait; in a drill (sequencer state 2) the
 * lowered target calls NextTarget, so one hit leads to the next target. TargetScript_1 works
 * without a sequencer: a hit sets a flag, and on_frame turns it into a timed cycle. Hits, rises,
 * falls and sequencer states are announced through the shared TargetEvents.
 */
#include "targets/practice_targets.hpp"

#include <algorithm>
#include <cmath>

#include "core/bullet.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
TargetEvents& events_of(const Component& c) { return c.game().shared<TargetEvents>(); }
}  // namespace

// ----- Swinging boards

template <ClassName N>
[[gnu::used]] void SwingTarget<N>::describe(ClassBuilder<SwingTarget>& c) {
  c.action("FinalDamage", &SwingTarget::FinalDamage);
}

template <ClassName N>
[[gnu::used]] void SwingTarget<N>::FinalDamage(float) {
  // Read before the listeners run, so the event and the decision to fall rest on the same value.
  bool standing = showTarget;
  events_of(*this).hit(*this, standing);
  // Every hit in the fall delay starts another fall: showTarget stays true until the delay ends.
  if (standing) start_routine(TargetDown());
}

template <ClassName N>
[[gnu::used]] Routine SwingTarget<N>::swing(Handle<SwingTarget> self) {
  for (;;) {
    // A sequencer runs some of these routines: the board may be gone when it resumes.
    if (!self) co_return;
    SceneObject* p = pivot.get();
    if (!p) {
      warn_once("pivot", "pivot is not set; the board does not swing");
      co_return;
    }
    Transform& t = p->transform();
    // The dot product of two unit quaternions is the cosine of half the angle between them, so
    // kSameRotation ends the swing about 0.16 degrees from the goal.
    Quat now = t.local_rotation();
    // The goal is read afresh every frame: the last routine to set it decides where the board goes.
    // q and -q are one rotation, and the spherical interpolation may arrive at either.
    if (std::fabs(dot(now, targetrotation)) > kSameRotation) co_return;
    // A share of the turn still left, so the board slows as it nears the goal: with smooth 10 and
    // a 0.02 s frame the step is 0.2, and 90 degrees left become 72, then 57.6. From 0.1 s a
    // frame, the clamp below makes it arrive in one step.
    float step = game().time().delta_time * smooth;
    // Written as !(smooth > 0) so that NaN is caught too. With a step of 0 or NaN the board would
    // never arrive and the loop would not end.
    if (!(smooth > 0) || !std::isfinite(smooth)) {
      warn_once("smooth", "smooth is not a positive number; the board turns to its goal at once");
      step = 1;
    }
    t.set_local_rotation(slerp(now, targetrotation, std::clamp(step, 0.0f, 1.0f)));
    co_await next_frame();
  }
}

template <ClassName N>
[[gnu::used]] Routine SwingTarget<N>::TargetUp() {
  Handle<SwingTarget> self(this);
  // Set before the swing, so the board accepts hits while it is still rising.
  showTarget = true;
  targetAngle = kRaisedAngle;
  if constexpr (R.rise_sound) {
    if (AudioSource* s = play.get())
      s->play();
    else
      warn_once("play", "play is not set; the target rises without its sound");
  }
  // A fall still swinging picks up this goal on its next frame and turns back up with the rise.
  targetrotation = Quat::euler(0, 0, targetAngle);
  events_of(*this).raised(*this);
  co_await swing(self);
}

template <ClassName N>
[[gnu::used]] Routine SwingTarget<N>::TargetDown() {
  Handle<SwingTarget> self(this);
  co_await seconds(R.fall_delay);
  // The routine may run under a sequencer and outlive its board, so the handle is tested after
  // each wait, before any member is touched.
  if (!self) co_return;
  showTarget = false;
  targetAngle = kLoweredAngle;
  targetrotation = Quat::euler(0, 0, targetAngle);
  events_of(*this).lowered(*this);
  co_await swing(self);
  if (!self) co_return;
  // Read only once the fall has ended: a switch to training during the delay or the swing still
  // counts.
  if (!trainingMode) {
    start_routine(ResetTarget());  // under the target itself, whoever ran the fall
  } else if constexpr (R.hands_off) {
    auto* m = targetManager.get();
    if (!m)
      warn_once("targetManager", "targetManager is not set; the drill does not go on from this target");
    else if (m->state == 2)
      m->NextTarget();
  }
}

template <ClassName N>
[[gnu::used]] Routine SwingTarget<N>::ResetTarget() {
  // TargetDown starts this under the board itself, so it keeps no handle, unlike the routines a
  // sequencer may run.
  co_await seconds(resetTime);
  // A target switched to training during the wait stays down.
  if (!trainingMode) co_await TargetUp();
}

// ----- Shown and hidden at once

void TargetMesh::describe(ClassBuilder<TargetMesh>& c) {
  c.action("FinalDamage", &TargetMesh::FinalDamage);
  c.action("TargetUp", &TargetMesh::TargetUp);
  c.action("TargetDown", &TargetMesh::TargetDown);
}

void TargetMesh::FinalDamage(float) {
  bool shown = showTarget;
  events_of(*this).hit(*this, shown);
  if (shown) TargetDown();
}

// The renderer and the box are switched independently: if one is not set, that is reported and the
// other still changes.
void TargetMesh::show(bool on) {
  if (MeshRenderer* m = Mesh.get())
    m->set_enabled(on);
  else
    warn_once("Mesh", "Mesh is not set; nothing is shown or hidden");
  if (BoxCollider* b = box.get())
    b->set_enabled(on);
  else
    warn_once("box", "box is not set; no collider is switched");
}

void TargetMesh::TargetUp() {
  show(true);
  showTarget = true;
  events_of(*this).raised(*this);
}

void TargetMesh::TargetDown() {
  // The flag and the event come before NextTarget, which may pick this same target and show it
  // again before it returns. Cleared afterwards, showTarget would be false on a visible target.
  showTarget = false;
  show(false);
  events_of(*this).lowered(*this);
  // The drill goes on from any hidden target, in training mode or not.
  if (auto* m = targetManager.get(); m && m->state == 2) m->NextTarget();
}

// ----- Sequencers

template <ClassName N>
[[gnu::used]] void TargetSequencer<N>::describe(ClassBuilder<TargetSequencer>& c) {
  // A row with countdown 0 (TargetManager2) registers only NextTarget, so no "Action" message can
  // start a drill there.
  if constexpr (R.training()) {
    c.action("Action", &TargetSequencer::Action);
    c.action("StartTraining", &TargetSequencer::StartTraining);
  }
  c.action("NextTarget", &TargetSequencer::NextTarget);
}

template <ClassName N>
[[gnu::used]] void TargetSequencer<N>::set_state(int s) {
  state = s;
  events_of(*this).state(*this, s);
}

template <ClassName N>
[[gnu::used]] void TargetSequencer<N>::raise(TargetType& t) {
  // TargetUp is a routine on swinging boards and a plain call on TargetMesh. decltype looks only
  // at the return type, so the test itself raises nothing.
  if constexpr (std::is_same_v<decltype(t.TargetUp()), Routine>)
    start_routine(t.TargetUp());  // runs under the sequencer
  else
    t.TargetUp();
}

template <ClassName N>
[[gnu::used]] void TargetSequencer<N>::lower(TargetType& t) {
  if constexpr (std::is_same_v<decltype(t.TargetDown()), Routine>)
    start_routine(t.TargetDown());
  else
    t.TargetDown();
}

template <ClassName N>
[[gnu::used]] void TargetSequencer<N>::on_first_frame() {
  // Replaces any state set in the scene data, so free shooting comes first.
  set_state(0);
  if (allTargets.empty()) warn_once("allTargets", "allTargets is empty; there is nothing to drive");
  for (auto& h : allTargets)
    if (TargetType* t = h.get()) {
      t->trainingMode = false;
      raise(*t);
    }
}

template <ClassName N>
[[gnu::used]] void TargetSequencer<N>::Action() {
  if (state == 0) StartTraining();
}

template <ClassName N>
[[gnu::used]] void TargetSequencer<N>::StartTraining() {
  for (auto& h : allTargets)
    if (TargetType* t = h.get()) {
      // Set before lowering: a board finishing its fall, or waiting in ResetTarget, then finds
      // training on and stays down.
      t->trainingMode = true;
      lower(*t);
    }
  // Neither state 0 nor 1 lets a lowered target call NextTarget, so lowering the whole row raises
  // nothing before the countdown ends.
  set_state(1);
  start_routine(Ready());
}

template <ClassName N>
[[gnu::used]] Routine TargetSequencer<N>::Ready() {
  if (AudioSource* s = aSource.get())
    s->play_one_shot(countdownSound, 0.5f);
  else
    warn_once("aSource", "aSource is not set; the countdown is silent");
  co_await seconds(R.countdown);
  // From here on lowered targets ask for the next one; the call below raises the first and sets
  // that chain going.
  set_state(2);
  NextTarget();
}

template <ClassName N>
[[gnu::used]] void TargetSequencer<N>::NextTarget() {
  // Rebuilt on each call, because the raw pointers hold only as long as their targets exist.
  live_.clear();
  for (auto& h : allTargets)
    if (TargetType* t = h.get()) live_.push_back(t);
  if (allTargets.empty()) {
    warn_once("allTargets", "allTargets is empty; no target is raised");
    return;
  }
  // A target destroyed since the scene began leaves a gap: the pick is among the rest, so the drill
  // does not stall on it.
  if (live_.size() < allTargets.size())
    warn_once("allTargets", "allTargets holds a target that is gone; the drill picks among the others");
  // Targets were listed but all are gone, so there is no index to draw.
  if (live_.empty()) return;
  // Relies on range leaving out its upper bound: with 3 live targets the index must be 0, 1 or 2.
  raise(*live_[static_cast<size_t>(game().random().range(0, static_cast<int>(live_.size())))]);
}

// ----- Relays

template <ClassName N>
[[gnu::used]] void DamageRelay<N>::describe(ClassBuilder<DamageRelay>& c) {
  c.action(kDamageMessage, &DamageRelay::Damage);
}

template <ClassName N>
[[gnu::used]] void DamageRelay<N>::Damage(float amount) {
  if (auto* t = mainDamageReceiver.get())
    t->FinalDamage(amount);
  else
    warn_once("mainDamageReceiver", "mainDamageReceiver is not set; hits go nowhere");
}

// ----- The pop-up target on clips

void TargetScript_1::describe(ClassBuilder<TargetScript_1>& c) {
  c.action(kDamageMessage, &TargetScript_1::Damage);
}

void TargetScript_1::Damage(float) {
  // A hit during the down time is reported as ignored. It still sets DoHit, but DelayTimer clears
  // that when the target comes up.
  events_of(*this).hit(*this, !routineStarted);
  DoHit = true;
}

void TargetScript_1::play(const char* clip, const AudioClipRef& sound) {
  // The clip name is also the warning's key, so a missing "target_down" and a missing "target_up"
  // are each reported.
  if (ClipPlayer* p = get<ClipPlayer>(); !p || !p->play(clip))
    warn_once(clip,
              std::string(clip) + " is not a clip of a ClipPlayer on its object; the target does not move");
  if (AudioSource* s = audioSource.get()) {
    s->clip = sound;
    s->play();
  } else {
    warn_once("audioSource", "audioSource is not set; the target is silent");
  }
}

void TargetScript_1::on_frame() {
  randomTime = game().random().range(minTime, maxTime);
  if (DoHit && !routineStarted) {
    play("target_down", downSound);
    events_of(*this).lowered(*this);
    // Copied because randomTime is drawn again next frame; the timer keeps the value from the
    // frame of the hit.
    float wait = randomTime;
    if (!std::isfinite(wait)) {
      warn_once("minTime", "minTime or maxTime is not a number; the target comes up at once");
      wait = 0;
    }
    start_routine(DelayTimer(wait));
    routineStarted = true;
  }
}

Routine TargetScript_1::DelayTimer(float wait) {
  co_await seconds(wait);
  play("target_up", upSound);
  events_of(*this).raised(*this);
  // Left set, DoHit would make on_frame drop the target again as soon as routineStarted is
  // cleared.
  DoHit = false;
  routineStarted = false;
}

SG_COMPONENT(TargetMesh);
SG_COMPONENT(TargetScript_1);
SG_FAMILY(SwingTarget, kSwingTargets);
SG_FAMILY(TargetSequencer, kTargetSequencers);
SG_FAMILY(DamageRelay, kDamageRelays);

}  // namespace sg
