// Animation: the clip player (named clips with keyframed transform curves; play, cross-fade, queue,
// stop, normalized time) and the animator (named states, trigger and integer parameters, speed,
// and an inverse-kinematics pass with hand goals and elbow hints). Both advance once per frame in
// scaled game time, after the every-frame hooks and before drawing.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/presentation/assets.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// Playback state of one clip in a clip player.
struct ClipState {
  std::string name;
  const AnimClip* clip = nullptr;
  float time = 0;  ///< seconds into the clip (grows past the length while it holds the end)
  float speed = 1;
  float weight = 0;         ///< blend weight 0..1
  float target_weight = 0;  ///< the weight a cross-fade moves toward
  float fade_rate = 0;      ///< weight per second of the running fade (0 = none)
  bool enabled = false;     ///< playing (advancing and sampled)
  float length() const { return clip ? clip->length : 0; }
  /// time / length (1 = one full play; keeps growing on a looping clip).
  float normalized_time() const { return length() > 0 ? time / length() : 0; }
};

/// A clip's playback shown as state: {"name", "time", "speed", "weight", "enabled"}.
template <>
struct FieldCodec<ClipState> {
  static std::string type_name() { return "clip state"; }
  static Value encode(const ClipState& s);
};

/// Plays named clips on its object and its children (curves address children by path).
class ClipPlayer : public Component {
 public:
  SG_FIELDS_BEGIN(ClipPlayer);
  SG_FIELD(AnimSetRef, clips);          ///< {"asset": "anim/rifle.json"}
  SG_FIELD(std::string, default_clip);  ///< played when enabled, if set and `play_automatically`
  SG_FIELD(bool, play_automatically) = true;
  SG_FIELD(bool, animate_off_screen) = false;  ///< false: no sampling while no renderer below it is seen

 private:
  SG_STATE(std::vector<ClipState>, states_);
  SG_STATE(std::vector<std::string>, queue_);  ///< clips waiting for the current ones to finish
  SG_STATE(std::string, current_);             ///< the clip last started with play or cross_fade
  SG_FIELDS_END();

 public:
  void on_created();
  void on_enabled();
  void on_disabled();

  /// Starts `name` from its start, stopping every other clip. False when there is no such clip.
  bool play(std::string_view name);
  /// Fades `name` in over `seconds` (restarting it if it had ended) and every other clip out.
  bool cross_fade(std::string_view name, float seconds = 0.3f);
  /// Plays `name` once the current clips have finished (or now, if none plays).
  bool play_queued(std::string_view name);
  /// Stops every clip (rewinding them).
  void stop();
  /// Stops one clip.
  void stop(std::string_view name);
  /// Whether any clip plays (a clip that ran to its end with wrap "once" no longer plays).
  bool is_playing() const;
  bool is_playing(std::string_view name) const;
  /// Whether the player has a clip called `name`.
  bool has_clip(std::string_view name) const { return find(name) != nullptr; }
  /// The names of the clips it offers, from its configuration (before it is live, too).
  std::vector<std::string> clip_names() const;
  /// The state of clip `name` (null when there is none); its time and speed can be written.
  ClipState* state(std::string_view name);
  const ClipState* state(std::string_view name) const { return const_cast<ClipPlayer*>(this)->state(name); }
  /// The clip last started with play or cross_fade ("" for none).
  const std::string& current_clip() const { return current_; }
  void set_current_clip(std::string_view name) { current_ = name; }
  const std::vector<ClipState>& states() const { return states_; }
  /// Adds (or replaces) a clip defined in code.
  void add_clip(const AnimClip& clip);

  /// Advances by `dt` seconds and samples the curves (`sample` false: time only).
  void advance(float dt, bool sample);

 private:
  ClipState* find(std::string_view name);
  const ClipState* find(std::string_view name) const { return const_cast<ClipPlayer*>(this)->find(name); }
  void tell(std::string_view clip, std::string_view change) const;  // to the animation model's listener
  void load_states();
  std::vector<AnimClip> own_clips_;
  std::map<std::string, Handle<SceneObject>, std::less<>> bound_;  // curve path -> object (cached)
};

/// The limbs an inverse-kinematics goal or hint can address.
enum class IkGoal : uint8_t { LeftHand, RightHand, LeftFoot, RightFoot };
enum class IkHint : uint8_t { LeftElbow, RightElbow, LeftKnee, RightKnee };

/// A component that acts during its object's animator's inverse-kinematics pass (implement it next
/// to Component: `class IKControlHand : public Component, public IkPassHandler`).
class IkPassHandler {
 public:
  virtual ~IkPassHandler() = default;
  virtual void on_animator_ik(int layer) = 0;
};

/// Named states with lengths, parameters and speed; the inverse-kinematics goals it was given.
class Animator : public Component {
 public:
  struct Goal {
    Vec3 position;
    Quat rotation;
    float position_weight = 0, rotation_weight = 0;
  };
  struct Hint {
    Vec3 position;
    float weight = 0;
  };
  /// Parameters by name.
  template <class V>
  using Params = std::map<std::string, V, std::less<>>;
  using Goals = std::array<Goal, 4>;  ///< by IkGoal
  using Hints = std::array<Hint, 4>;  ///< by IkHint
  SG_FIELDS_BEGIN(Animator);
  SG_FIELD(AnimSetRef, controller);  ///< {"asset": "anim/hud.json"}: its "states" and "default"
  SG_FIELD(float, speed) = 1;
  SG_FIELD(bool, ik_pass) = true;              ///< run the inverse-kinematics pass each frame
  SG_FIELD(std::vector<std::string>, states);  ///< extra states of length 1 s (quick set-ups in scene data)

 private:
  SG_STATE(std::string, current_);
  SG_STATE(float, state_time_) = 0;  ///< seconds into the current state
  SG_STATE(Params<int>, ints_);
  SG_STATE(Params<float>, floats_);
  SG_STATE(Params<bool>, bools_);
  SG_STATE(Params<bool>, triggers_);
  SG_STATE(Goals, goals_){};
  SG_STATE(Hints, hints_){};
  SG_STATE(int, ik_passes_) = 0;
  SG_FIELDS_END();

 public:
  void on_created();
  void on_enabled();
  void on_disabled();

  /// Enters state `name` at `normalized_time` (0..1). Unknown states log a line and are ignored.
  void play(std::string_view name, int layer = 0, float normalized_time = 0);
  /// Whether the animator has a state called `name`.
  bool has_state(std::string_view name) const;
  const std::string& current_state() const { return current_; }
  /// Seconds since the current state was entered, over its length.
  float normalized_time() const;
  bool is_in_state(std::string_view name) const { return current_ == name; }

  void set_trigger(std::string_view name);
  void reset_trigger(std::string_view name);
  bool trigger(std::string_view name) const;
  void set_integer(std::string_view name, int value);
  int get_integer(std::string_view name) const;
  void set_float(std::string_view name, float value);
  float get_float(std::string_view name) const;
  void set_bool(std::string_view name, bool value);
  bool get_bool(std::string_view name) const;

  // Inverse kinematics (meant to be called from an IkPassHandler during the pass).
  void set_ik_position(IkGoal g, Vec3 p) { goals_[index(g)].position = p; }
  void set_ik_rotation(IkGoal g, Quat q) { goals_[index(g)].rotation = q; }
  void set_ik_position_weight(IkGoal g, float w) { goals_[index(g)].position_weight = clamp01(w); }
  void set_ik_rotation_weight(IkGoal g, float w) { goals_[index(g)].rotation_weight = clamp01(w); }
  void set_ik_hint_position(IkHint h, Vec3 p) { hints_[index(h)].position = p; }
  void set_ik_hint_position_weight(IkHint h, float w) { hints_[index(h)].weight = clamp01(w); }
  const Goal& goal(IkGoal g) const { return goals_[index(g)]; }
  const Hint& hint(IkHint h) const { return hints_[index(h)]; }
  /// Inverse-kinematics passes run so far.
  int ik_passes() const { return ik_passes_; }

  /// Advances the current state by `dt` seconds of game time × speed, poses by its clip (a state
  /// of the controller that names one) and runs the IK pass.
  void advance(float dt);

 private:
  void sample_state_clip();
  template <class E>
  static size_t index(E e) {
    return static_cast<size_t>(e);
  }
  const AnimSet::State* find_state(std::string_view name) const;
  void enter(std::string_view name, float normalized_time);

  std::vector<AnimSet::State> own_states_;
};

/// An inverse-kinematics goal shown as state: {"position", "rotation", "position_weight", "rotation_weight"}.
template <>
struct FieldCodec<Animator::Goal> {
  static std::string type_name() { return "IK goal"; }
  static Value encode(const Animator::Goal& g);
};
/// An inverse-kinematics hint shown as state: {"position", "weight"}.
template <>
struct FieldCodec<Animator::Hint> {
  static std::string type_name() { return "IK hint"; }
  static Value encode(const Animator::Hint& h);
};

/// Advances every clip player and animator of the game (the presentation runs it each frame).
class AnimationSystem {
 public:
  explicit AnimationSystem(Game& game) : game_(game) {}
  void add(ClipPlayer* p);
  void remove(ClipPlayer* p);
  void add(Animator* a);
  void remove(Animator* a);
  /// One frame: every enabled player and animator on an active object advances by the scaled delta.
  void update();

  // Listeners a recording run sets; unset, changes are not told (and nothing is kept).
  /// An animator entered `state`.
  std::function<void(const Animator&, std::string_view state)> on_state;
  /// A clip player started `clip` ("play"), faded to it ("cross_fade") or stopped every clip ("stop",
  /// with the clip it was playing).
  std::function<void(const ClipPlayer&, std::string_view clip, std::string_view change)> on_clip;

 private:
  Game& game_;
  std::vector<ClipPlayer*> players_;
  std::vector<Animator*> animators_;
};

/// The game's animation model (installed on first use).
AnimationSystem& animation_of(Game& game);

}  // namespace sg
