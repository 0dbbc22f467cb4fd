/*
 * Collects a run's events and state pictures into one Value tree for the dump. The constructor
 * puts callbacks into the hook slots of the game, its audio and its animation, and while the game
 * runs they append stamped entries to one list per kind. The caller reports the end of a frame
 * through frame_done, which moves a cursor along the sorted list of chosen frames. At the end,
 * finish joins a closing picture with the lists, and the destructor empties the slots.
 */
#include "app/run_record.hpp"

#include <utility>

#include "app/state_dump.hpp"
#include "platform/presentation/animation.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {

/// A message's argument as the dump shows it: null, a number, a string, {"ref": path} or a vector.
Value argument(const MessageArg& arg) {
  // A null object comes out as null, the same as no argument at all.
  struct Visit {
    Value operator()(std::monostate) const { return Value::null(); }
    Value operator()(float f) const { return Value::of(f); }
    Value operator()(int i) const { return Value::of(i); }
    Value operator()(const std::string& s) const { return Value::of(s); }
    Value operator()(SceneObject* o) const {
      return o ? Value::map({{"ref", Value::of(o->path())}}) : Value::null();
    }
    Value operator()(Vec2 v) const { return detail::number_list({v.x, v.y}); }
    Value operator()(Vec3 v) const { return detail::number_list({v.x, v.y, v.z}); }
  };
  return std::visit(Visit{}, arg);
}

/// `stamp` with `more` members after it.
Value entry(Value stamp, std::initializer_list<std::pair<const char*, Value>> more) {
  // Elements of an initializer list are const, so the values are copied here, not moved.
  for (auto& [k, v] : more) stamp.members.emplace_back(k, v);
  return stamp;
}

}  // namespace

// With 19 frames finished an event is stamped frame 20, and frame_done pictures that same frame
// once the count reaches 20.
Value RunRecorder::stamp(const Game& g) {
  // The frame being played: the count moves on only when it ends.
  return Value::map({{"frame", Value::of(static_cast<double>(g.time().frame_count + 1), true)},
                     {"time", Value::of(g.time().time)}});
}

// The hooks capture `this` and are assigned, not added, so two recorders of the same kind cannot
// listen to one game at once.
RunRecorder::RunRecorder(Game& game, RecordOptions options) : game_(game), options_(std::move(options)) {
  if (options_.messages)
    game_.message_sent = [this](const SceneObject& to, Name message, const MessageArg& arg, bool upwards) {
      messages_.items.push_back(entry(stamp(game_), {{"message", Value::of(message.str())},
                                                     {"target", Value::of(to.path())},
                                                     {"arg", argument(arg)},
                                                     {"upwards", Value::of(upwards)}}));
    };
  if (options_.sounds)
    audio_of(game_).on_play = [this](const PlayRecord& r) {
      sounds_.items.push_back(
          entry(stamp(game_), {{"clip", Value::of(r.clip)},
                               {"source", Value::of(r.source)},
                               {"pitch", Value::of(r.pitch)},
                               {"volume", Value::of(r.volume)},
                               {"position", detail::number_list({r.position.x, r.position.y, r.position.z})},
                               {"one_shot", Value::of(r.one_shot)}}));
    };
  if (options_.animation) {
    AnimationSystem& anim = animation_of(game_);
    anim.on_state = [this](const Animator& a, std::string_view state) {
      // The entry outlives the call, so it keeps its own string instead of the view.
      animation_.items.push_back(entry(stamp(game_), {{"object", Value::of(a.object().path())},
                                                      {"state", Value::of(std::string(state))}}));
    };
    anim.on_clip = [this](const ClipPlayer& p, std::string_view clip, std::string_view change) {
      animation_.items.push_back(entry(stamp(game_), {{"object", Value::of(p.object().path())},
                                                      {"clip", Value::of(std::string(clip))},
                                                      {"change", Value::of(std::string(change))}}));
    };
  }
  // Pictures "as loaded" come before any frame.
  while (next_frame_ < options_.frames.size() && options_.frames[next_frame_] == 0) {
    // If 0 is listed twice, two pictures are taken; the cursor ends on the first later frame.
    snapshots_.items.push_back(picture());
    ++next_frame_;
  }
}

// Clears just the hooks this recorder set, so that none of them calls into a destroyed object.
RunRecorder::~RunRecorder() {
  if (options_.messages) game_.message_sent = nullptr;
  if (options_.sounds) audio_of(game_).on_play = nullptr;
  if (options_.animation) animation_of(game_).on_state = nullptr, animation_of(game_).on_clip = nullptr;
}

Value RunRecorder::picture() {
  Value v = dump_state(game_);
  if (options_.gui) {
    // The GUI's members go beside those of the state, not under a key of their own.
    Value g = gui_state(game_);
    for (auto& m : g.members) v.members.push_back(std::move(m));
  }
  return v;
}

// With frames {3, 3, 7}, the call after frame 3 adds two pictures and leaves the cursor on 7. A
// frame already passed is dropped without a picture, which is why the list must be sorted: with
// {5, 3}, 3 waits behind 5 and is then skipped.
void RunRecorder::frame_done() {
  uint64_t done = game_.time().frame_count;
  while (next_frame_ < options_.frames.size() && options_.frames[next_frame_] <= done) {
    if (options_.frames[next_frame_] == done) snapshots_.items.push_back(picture());
    ++next_frame_;
  }
}

// Moves the lists out, so call it once, after the last frame. A list that was asked for appears
// even when empty; a chosen frame the run never reached leaves no snapshot.
Value RunRecorder::finish() {
  Value v = picture();
  if (options_.messages) v.members.emplace_back("messages", std::move(messages_));
  if (options_.sounds) v.members.emplace_back("sounds", std::move(sounds_));
  if (options_.animation) v.members.emplace_back("animation", std::move(animation_));
  if (!options_.frames.empty()) v.members.emplace_back("snapshots", std::move(snapshots_));
  return v;
}

}  // namespace sg
