/*
 * Plays keyframed clips and state machines onto the local transforms of scene objects. A clip
 * player blends clips by weight, while an animator is in one state at a time and poses from that
 * state's clip alone. Both join a per-game animation system when enabled and leave it when
 * disabled; the system's update, hooked in before drawing, advances the players first and the
 * animators second. Within one advance, time moves first, then ends, queued clips or transitions
 * are settled, and only then are poses written. Listeners on the system hear of clip and state
 * changes as they happen.
 */
#include "platform/presentation/animation.hpp"

#include <algorithm>
#include <cmath>

#include "platform/presentation/render.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

// ---------------------------------------------------------------------------------------------
// Clip player

void ClipPlayer::on_created() { load_states(); }

void ClipPlayer::on_enabled() {
  animation_of(game()).add(this);
  // Disabling clears no playback state, so a player that was mid-clip carries on from there when
  // enabled again. The default clip starts only if nothing is playing.
  if (play_automatically && !default_clip.empty() && !is_playing()) play(default_clip);
}

void ClipPlayer::on_disabled() { animation_of(game()).remove(this); }

// Existing states only get their clip pointer replaced, so time, weight and fades survive a
// reload. Own clips are added last, which makes them win over a shared clip of the same name.
void ClipPlayer::load_states() {
  auto add = [&](const AnimClip& c) {
    if (ClipState* s = find(c.name))
      s->clip = &c;
    else
      states_.push_back(ClipState{c.name, &c});
  };
  if (clips)
    for (const AnimClip& c : clips->clips) add(c);
  for (const AnimClip& c : own_clips_) add(c);
}

std::vector<std::string> ClipPlayer::clip_names() const {
  std::vector<std::string> names;
  if (clips)
    for (const AnimClip& c : clips->clips) names.push_back(c.name);
  for (const AnimClip& c : own_clips_) names.push_back(c.name);
  return names;
}

void ClipPlayer::add_clip(const AnimClip& clip) {
  // Clips made in code live in a list that may reallocate: rebind every state to its clip afterwards.
  auto it = std::find_if(own_clips_.begin(), own_clips_.end(),
                         [&](const AnimClip& c) { return c.name == clip.name; });
  if (it != own_clips_.end())
    *it = clip;
  else
    own_clips_.push_back(clip);
  load_states();
}

// The pointer leads into states_, so it holds only until load_states appends another state.
ClipState* ClipPlayer::find(std::string_view name) {
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

ClipState* ClipPlayer::state(std::string_view name) { return find(name); }

// A hard cut: every other state is stopped and rewound, and the target restarts from zero even if
// it was already playing. The queue is left alone, and an unknown name changes nothing.
bool ClipPlayer::play(std::string_view name) {
  ClipState* target = find(name);
  if (!target) return false;
  for (auto& s : states_) {
    if (&s == target) continue;
    s.enabled = false, s.time = 0, s.weight = 0, s.target_weight = 0, s.fade_rate = 0;
  }
  target->enabled = true, target->time = 0, target->weight = 1, target->target_weight = 1,
  target->fade_rate = 0;
  current_ = name;
  tell(current_, "play");
  return true;
}

void ClipPlayer::tell(std::string_view clip, std::string_view change) const {
  // Looks the service up directly instead of through animation_of, so that reporting a change
  // never creates the system.
  if (auto* a = game().service<AnimationSystem>(); a && a->on_clip) a->on_clip(*this, clip, change);
}

bool ClipPlayer::cross_fade(std::string_view name, float seconds) {
  ClipState* target = find(name);
  if (!target) return false;
  // Also keeps the division below away from zero.
  if (seconds <= 0) return play(name);
  // The rate is weight per second: a fade of 0.25 s gives 4. A target still fading out at weight
  // 0.4 keeps its time and weight, and so reaches 1 after 0.15 s.
  float rate = 1 / seconds;
  for (auto& s : states_) {
    if (&s == target || !s.enabled) continue;
    s.target_weight = 0, s.fade_rate = rate;
  }
  // A clip that is not playing (never started, or ran to its end) starts again from its beginning.
  bool change = !target->enabled || current_ != name;
  if (!target->enabled) target->time = 0, target->weight = 0;
  target->enabled = true, target->target_weight = 1, target->fade_rate = rate;
  current_ = name;
  if (change) tell(current_, "cross_fade");  // fading on towards the same clip changes nothing
  return true;
}

bool ClipPlayer::play_queued(std::string_view name) {
  if (!find(name)) return false;
  if (!is_playing()) return play(name);
  // Waits until no state is enabled. A looping clip never ends by itself, so it holds the queue
  // back until it is stopped or faded out.
  queue_.emplace_back(name);
  return true;
}

void ClipPlayer::stop() {
  // Told before the states are cleared, so a listener can still read what was playing.
  if (is_playing()) tell(current_, "stop");
  for (auto& s : states_) s.enabled = false, s.time = 0, s.weight = 0, s.target_weight = 0, s.fade_rate = 0;
  queue_.clear();
}

// Stops one clip without telling listeners and without clearing the queue, so the next advance may
// start a queued clip.
void ClipPlayer::stop(std::string_view name) {
  if (ClipState* s = find(name))
    s->enabled = false, s->time = 0, s->weight = 0, s->target_weight = 0, s->fade_rate = 0;
}

bool ClipPlayer::is_playing() const {
  return std::any_of(states_.begin(), states_.end(), [](const ClipState& s) { return s.enabled; });
}

bool ClipPlayer::is_playing(std::string_view name) const {
  const ClipState* s = find(name);
  return s && s->enabled;
}

namespace {
/// Where a clip is sampled at `time` seconds.
float sample_time(const ClipState& s) {
  float len = s.length();
  // An empty clip would make fmod divide by zero and yield NaN.
  if (len <= 0) return 0;
  // With a length of 2 and a time of 2.5, a looping clip samples at 0.5 and any other at 2. Times
  // below zero read the first pose.
  if (s.clip->wrap == AnimClip::Wrap::Loop) return std::fmod(std::max(0.0f, s.time), len);
  return std::clamp(s.time, 0.0f, len);
}

// Depth first, ending at the first visible renderer; the whole subtree is walked only when nothing
// in it is seen.
bool subtree_seen(const Transform& t) {
  if (auto* r = t.object().get<MeshRenderer>(); r && r->is_visible()) return true;
  if (auto* s = t.object().get<SpriteRenderer>(); s && s->is_visible()) return true;
  for (const Transform* c : t.children())
    if (subtree_seen(*c)) return true;
  return false;
}

/// One animated property's blend of this frame.
struct Blend {
  Transform* target;
  AnimCurve::Property property;
  Vec3 sum;
  // Starts at all zeros, not at identity, because it is a running weighted sum and identity would
  // pull on the result.
  Quat rotation{0, 0, 0, 0};
  float weight = 0;
};
}  // namespace

void ClipPlayer::advance(float dt, bool sample) {
  uint64_t ended_mask = 0;  // clips that ran to their end this frame (sampled once more, at their end)
  for (size_t i = 0; i < states_.size(); ++i) {
    ClipState& s = states_[i];
    if (!s.enabled) continue;
    s.time += dt * s.speed;
    if (s.fade_rate > 0) {
      s.weight = move_towards(s.weight, s.target_weight, s.fade_rate * dt);
      if (s.weight == s.target_weight) s.fade_rate = 0;
      // Needs the target weight at zero too, or a clip fading in from weight 0 could be stopped
      // before it rises.
      if (s.weight <= 0 && s.target_weight <= 0) {
        s.enabled = false, s.time = 0;  // faded out: stopped and rewound
        continue;
      }
    }
    if (s.clip && s.clip->wrap == AnimClip::Wrap::Once && s.time >= s.length()) {
      // Ran to its end: it holds its last pose and reads a normalized time of 1 until restarted.
      s.time = s.length();
      s.enabled = false;
      // One bit for each of the first 64 states; the test keeps the shift within the width of the
      // mask.
      if (i < 64) ended_mask |= uint64_t{1} << i;
    }
  }
  // Checked after the loop above, so a queued clip starts in the same frame as the last one ends.
  // Its play sets the ended clip's weight to 0, which keeps that clip out of this frame's blend.
  if (!queue_.empty() && !is_playing()) {
    // Taken out before the erase, since play only receives a view of the name.
    std::string next = std::move(queue_.front());
    queue_.erase(queue_.begin());
    play(next);
  }
  // Being off screen skips only the posing: time, fades, ends and the queue have already moved on.
  if (!sample || (!animate_off_screen && !subtree_seen(transform()))) return;

  // Kept between calls for its storage, and cleared each time because all players on the thread
  // share it.
  static thread_local std::vector<Blend> blends;
  blends.clear();
  for (size_t i = 0; i < states_.size(); ++i) {
    const ClipState& s = states_[i];
    bool ended = i < 64 && ((ended_mask >> i) & 1);
    if (!s.clip || (!s.enabled && !ended) || s.weight <= 0) continue;
    float w = s.weight;
    float t = sample_time(s);
    for (const AnimCurve& c : s.clip->curves) {
      auto it = bound_.find(c.path);
      // An empty handle is looked up again each time, so a child that appears later under this
      // path is still found.
      if (it == bound_.end() || !it->second) {
        Transform* tr = c.path.empty() ? &transform() : transform().find(c.path);
        it = bound_.insert_or_assign(c.path, Handle<SceneObject>(tr ? &tr->object() : nullptr)).first;
      }
      SceneObject* o = it->second.get();
      if (!o) continue;
      Transform* target = &o->transform();
      auto b = std::find_if(blends.begin(), blends.end(),
                            [&](const Blend& x) { return x.target == target && x.property == c.property; });
      if (b == blends.end()) b = blends.insert(blends.end(), Blend{target, c.property, {}});
      Vec3 v = c.sample(t);
      if (c.property == AnimCurve::Property::Rotation) {
        Quat q = Quat::euler(v);
        // q and -q are the same rotation, but summing opposite signs would cancel. The first clip
        // meets a zero sum, so its dot is 0 and its sign stays.
        if (dot(q, b->rotation) < 0) q = Quat{-q.x, -q.y, -q.z, -q.w};  // blend along the short way
        b->rotation = {b->rotation.x + q.x * w, b->rotation.y + q.y * w, b->rotation.z + q.z * w,
                       b->rotation.w + q.w * w};
      } else {
        b->sum += v * w;
      }
      b->weight += w;
    }
  }
  for (const Blend& b : blends) {
    if (b.weight <= 0) continue;
    switch (b.property) {
      case AnimCurve::Property::Position:
        // Dividing by the total weight makes this an average: x of 0 at weight 0.25 and 4 at
        // weight 0.75 gives 3. A lone clip at weight 0.25 therefore still shows its full pose.
        b.target->set_local_position(b.sum / b.weight);
        break;
      case AnimCurve::Property::Scale:
        b.target->set_local_scale(b.sum / b.weight);
        break;
      case AnimCurve::Property::Rotation:
        // Only the direction of the summed quaternion matters, so normalizing takes the place of
        // the division.
        b.target->set_local_rotation(b.rotation.normalized());
        break;
    }
  }
}

Value FieldCodec<ClipState>::encode(const ClipState& s) {
  return Value::map({{"name", Value::of(s.name)},
                     {"time", Value::of(s.time)},
                     {"speed", Value::of(s.speed)},
                     {"weight", Value::of(s.weight)},
                     {"enabled", Value::of(s.enabled)}});
}

// ---------------------------------------------------------------------------------------------
// Animator

Value FieldCodec<Animator::Goal>::encode(const Animator::Goal& g) {
  return Value::map({{"position", FieldCodec<Vec3>::encode(g.position)},
                     {"rotation", FieldCodec<Quat>::encode(g.rotation)},
                     {"position_weight", Value::of(g.position_weight)},
                     {"rotation_weight", Value::of(g.rotation_weight)}});
}

Value FieldCodec<Animator::Hint>::encode(const Animator::Hint& h) {
  return Value::map({{"position", FieldCodec<Vec3>::encode(h.position)}, {"weight", Value::of(h.weight)}});
}

void Animator::on_created() {
  // These names become the animator's own states, which find_state consults after the
  // controller's.
  for (const auto& n : states) own_states_.push_back(AnimSet::State{n, 1, false, "", ""});
}

void Animator::on_disabled() { animation_of(game()).remove(this); }

void Animator::on_enabled() {
  animation_of(game()).add(this);
  // Only an animator that has never entered a state takes the default; one enabled again stays
  // where it was.
  if (current_.empty() && controller && !controller->default_state.empty())
    enter(controller->default_state, 0);
}

const AnimSet::State* Animator::find_state(std::string_view name) const {
  if (controller)
    if (const auto* s = controller->state(name)) return s;
  for (const auto& s : own_states_)
    if (s.name == name) return &s;
  return nullptr;
}

bool Animator::has_state(std::string_view name) const { return find_state(name) != nullptr; }

void Animator::enter(std::string_view name, float normalized_time) {
  const AnimSet::State* s = find_state(name);
  current_ = name;
  // Half way into a state of length 2 is a time of 1. A name without a state still becomes
  // current, at time 0.
  state_time_ = s ? clamp01(normalized_time) * s->length : 0;
  if (auto* a = game().service<AnimationSystem>(); a && a->on_state) a->on_state(*this, current_);
}

void Animator::play(std::string_view name, int /*layer*/, float normalized_time) {
  // Transitions call enter directly; only this path refuses an unknown name, and it leaves the
  // current state running.
  if (!has_state(name)) {
    game().log().log("Animator on " + object().path() + " has no state \"" + std::string(name) + "\"");
    return;
  }
  enter(name, normalized_time);
}

void Animator::sample_state_clip() {
  // The state's clip poses the animator's object and its children: looping with a looping state,
  // else held at its end (an announcement that has shrunk away stays away).
  const AnimSet::State* s = controller ? find_state(current_) : nullptr;
  if (!s || s->clip.empty()) return;
  const AnimClip* clip = controller->clip(s->clip);
  if (!clip || clip->length <= 0) return;
  // With a state time of 2.5 and a clip length of 1, this samples at 0.5 when looping and at 1
  // when held. The state's loop flag is enough even if the clip itself does not wrap.
  const float t = clip->wrap == AnimClip::Wrap::Loop || s->loop
                      ? std::fmod(std::max(0.0f, state_time_), clip->length)
                      : std::clamp(state_time_, 0.0f, clip->length);
  for (const AnimCurve& c : clip->curves) {
    Transform* target = c.path.empty() ? &transform() : transform().find(c.path);
    if (!target) continue;
    const Vec3 v = c.sample(t);
    switch (c.property) {
      case AnimCurve::Property::Position:
        target->set_local_position(v);
        break;
      case AnimCurve::Property::Scale:
        target->set_local_scale(v);
        break;
      case AnimCurve::Property::Rotation:
        target->set_local_rotation(Quat::euler(v));
        break;
    }
  }
}

float Animator::normalized_time() const {
  const AnimSet::State* s = find_state(current_);
  // State time is not wrapped, so this can pass 1: a looping state of length 2 reads 1.5 at time
  // 3.
  return s && s->length > 0 ? state_time_ / s->length : 0;
}

// A trigger is set by being present in the map, which is why resetting erases it.
void Animator::set_trigger(std::string_view n) { triggers_.insert_or_assign(std::string(n), true); }
void Animator::reset_trigger(std::string_view n) { triggers_.erase(std::string(n)); }
bool Animator::trigger(std::string_view n) const { return triggers_.contains(n); }
void Animator::set_integer(std::string_view n, int v) { ints_.insert_or_assign(std::string(n), v); }
int Animator::get_integer(std::string_view n) const {
  auto it = ints_.find(n);
  return it == ints_.end() ? 0 : it->second;
}
void Animator::set_float(std::string_view n, float v) { floats_.insert_or_assign(std::string(n), v); }
float Animator::get_float(std::string_view n) const {
  auto it = floats_.find(n);
  return it == floats_.end() ? 0.0f : it->second;
}
void Animator::set_bool(std::string_view n, bool v) { bools_.insert_or_assign(std::string(n), v); }
bool Animator::get_bool(std::string_view n) const {
  auto it = bools_.find(n);
  return it != bools_.end() && it->second;
}

void Animator::advance(float dt) {
  state_time_ += dt * speed;
  if (controller) {
    // The first transition that matches wins, and at most one is taken per frame.
    for (const auto& t : controller->transitions) {
      if (t.from != "Any" && t.from != current_) continue;
      if (!t.trigger.empty()) {
        // Erasing both tests and consumes the trigger. A trigger no transition accepts from the
        // current state stays set until one does or it is reset.
        if (!triggers_.erase(t.trigger)) continue;
      } else if (get_integer(t.int_param) != t.equals || current_ == t.to) {
        continue;
      }
      enter(t.to, 0);
      break;
    }
  }
  // The state is looked up again because a transition may just have changed it. Time past the end
  // is dropped: the next state starts at 0.
  if (const AnimSet::State* s = find_state(current_);
      s && !s->loop && !s->next.empty() && state_time_ >= s->length)
    enter(s->next, 0);
  sample_state_clip();
  // Runs after the state's clip is sampled, so handlers adjust this frame's pose and are not
  // overwritten by it.
  if (!ik_pass) return;
  ++ik_passes_;
  for (const auto& c : object().components()) {
    if (!c->enabled()) continue;
    if (auto* h = dynamic_cast<IkPassHandler*>(c.get())) h->on_animator_ik(0);
  }
}

// ---------------------------------------------------------------------------------------------
// The animation model

AnimationSystem& animation_of(Game& game) {
  if (auto* a = game.service<AnimationSystem>()) return *a;
  auto& a = game.set_service(std::make_shared<AnimationSystem>(game));
  // Registered only when the service is created, so update runs once per draw. The hook holds a
  // plain reference, so the service has to outlive it.
  presentation_of(game).before_draw.push_back([&a] { a.update(); });
  return a;
}

void AnimationSystem::add(ClipPlayer* p) {
  // A player listed twice would advance twice per frame.
  if (std::find(players_.begin(), players_.end(), p) == players_.end()) players_.push_back(p);
}
void AnimationSystem::remove(ClipPlayer* p) { std::erase(players_, p); }
void AnimationSystem::add(Animator* a) {
  if (std::find(animators_.begin(), animators_.end(), a) == animators_.end()) animators_.push_back(a);
}
void AnimationSystem::remove(Animator* a) { std::erase(animators_, a); }

void AnimationSystem::update() {
  float dt = game_.time().delta_time;
  // By index: an inverse-kinematics handler may enable another animator (it joins next frame).
  for (size_t i = 0, n = players_.size(); i < n && i < players_.size(); ++i)
    if (players_[i]->active_and_enabled()) players_[i]->advance(dt, true);
  // The size is tested again each round because a listener or handler may disable an animator and
  // shrink the list. Animators run after the players, so they have the last word on a transform
  // both pose.
  for (size_t i = 0, n = animators_.size(); i < n && i < animators_.size(); ++i)
    if (animators_[i]->active_and_enabled()) animators_[i]->advance(dt);
}

SG_COMPONENT(ClipPlayer);
SG_COMPONENT(Animator);

}  // namespace sg
