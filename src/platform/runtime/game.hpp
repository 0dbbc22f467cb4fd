// The runtime object that owns a running game: scene, objects, time, input, store, log, random
// generator, shared values and services. There is no other state: a test makes a fresh Game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/base/debug_log.hpp"
#include "platform/base/random.hpp"
#include "platform/base/time.hpp"
#include "platform/data/scene_data.hpp"
#include "platform/input/input.hpp"
#include "platform/runtime/component.hpp"
#include "platform/runtime/load_preparer.hpp"
#include "platform/runtime/moment_run.hpp"
#include "platform/runtime/os_services.hpp"
#include "platform/runtime/routine.hpp"
#include "platform/runtime/scene_object.hpp"
#include "platform/runtime/subtree_record.hpp"
#include "platform/runtime/system.hpp"

namespace sg {

class PersistentStore;

/// A scene loading in the background: its file and templates are read and checked on a worker
/// thread, then its objects are made on the game's thread a slice per frame, out of the scene;
/// they join it whole at activation. Until then the running scene is untouched.
struct SceneLoad {
  std::string scene;
  float progress = 0;            ///< 0..1; holds at 0.9 once loaded while activation is held
  bool allow_activation = true;  ///< false holds the loaded scene until set true
  bool done = false;             ///< the scene is active
  bool failed = false;           ///< the scene had errors; the game stayed as it was
  bool cancelled = false;        ///< set by its owner: the load stops and is forgotten
  bool quiet = false;            ///< set by an owner that reports a failure itself (else it is logged)
  std::string error;             ///< why it failed, on one line
  int frames = 0;                // frames spent loading so far
  std::shared_ptr<SceneDesc> desc;
};

/// How background loads advance (`Game::set_load_pacing`).
enum class LoadPacing : uint8_t {
  /// A fixed schedule of frames by the file's size and the number of objects (the worker is
  /// waited for when it is late), so the same run loads in the same frames: tests, scripted runs.
  Frames,
  /// As fast as the worker reads, making objects for a bounded time per frame: the window.
  RealTime,
};

class Game {
 public:
  struct Options {
    std::filesystem::path game_dir;       ///< the game folder (manifest, scenes, templates, assets)
    uint64_t seed = 1;                    ///< random generator seed
    std::string store_path = ":memory:";  ///< ":memory:", "" (the player's data folder) or a file
    bool echo_log = false;                ///< also print debug log lines to stderr
  };

  Game();
  explicit Game(Options options);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // ----- What the game owns
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  PersistentStore& store() { return *store_; }
  DebugLog& log() { return log_; }
  Random& random() { return random_; }
  RoutineScheduler& routines() { return routines_; }
  const Options& options() const { return options_; }

  /// Game-wide shared values of a component class (a struct of them), made on first use.
  /// Each type has a slot number of its own, given out the first time any game asks for it, so a
  /// lookup is an index into a short vector rather than a hash of the type's name.
  template <class T>
  T& shared() {
    static const size_t index = next_shared_index();
    if (index >= shared_.size()) shared_.resize(index + 1);
    auto& slot = shared_[index];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }
  /// A named service (a kit or subsystem), or null when none is installed.
  template <class T>
  T* service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  /// Installs (or replaces) a service; the game owns it.
  template <class T>
  T& set_service(std::shared_ptr<T> s) {
    T& ref = *s;
    services_[std::type_index(typeid(T))] = std::move(s);
    return ref;
  }
  /// Calls `s` at the frame's fixed points (see System). Not owned.
  void add_system(System* s) { systems_.push_back(s); }
  /// The service `T` that is also a system: made as `T(game)`, installed and added as a system the
  /// first time it is asked for.
  template <class T>
  T& system_service() {
    if (T* s = service<T>()) return *s;
    T& s = set_service(std::make_shared<T>(*this));
    add_system(&s);
    return s;
  }
  void remove_system(System* s);
  /// Calls `f` on each system in turn. By index: a hook may ask for a system service that is not
  /// installed yet (a button's click sound), and the new system joins the same pass.
  template <class F>
  void each_system(F f) {
    for (size_t i = 0; i < systems_.size(); ++i) f(*systems_[i]);
  }

  // ----- Objects
  /// A new empty active object (at the root, or under `parent`).
  SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
  /// Spawns a copy of `t` at a world position and rotation, optionally under `parent`. "Created" and
  /// "enabled" of its components run before this returns.
  SceneObject& spawn(const Template& t, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  /// As above; a null template spawns nothing and returns null.
  SceneObject* spawn(const TemplateRef& t, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  /// Spawns a root copy of `t` and records it in `record` as the template built it (before any
  /// moment ran), for `renew` and `deactivate`.
  SceneObject& spawn(const Template& t, Vec3 position, Quat rotation, SubtreeRecord& record);
  /// Destroys an object and its subtree at the end of this frame, or after `delay` seconds of game time.
  void destroy(SceneObject& o, float delay = 0);
  /// Destroys one component at the end of this frame.
  void destroy(Component& c);
  /// Makes the switched-off root `o`, recorded in `record`, a fresh copy again at a world pose: the
  /// objects below it take the local poses and active flags they were built with, every component its
  /// built enabled flag and the root its scale, and `o` is switched on as new (each component reached
  /// runs "created" and "enabled" now and "first frame" at the next first-frame pass, as in a fresh copy;
  /// one left inactive does so when it is next switched on). False, with nothing changed, when `o` is
  /// active, has a parent, or no longer has the shape recorded (an object or a component came, went or
  /// moved in the subtree since).
  bool renew(SceneObject& o, SubtreeRecord& record, const Vec3& position, const Quat& rotation);
  /// Switches the root `o` off as `o.set_active(false)` does, down its record while the subtree has
  /// the recorded shape.
  void deactivate(SceneObject& o, SubtreeRecord& record);
  /// Keeps a root object (and its subtree) across scene loads.
  void keep_across_loads(SceneObject& o);
  /// The template game/templates/NAME.json (cached); null with a log line when it is missing or bad.
  TemplateRef load_template(std::string_view name);
  /// Finds a template for scene data (no log line; the error says why).
  TemplateRef find_template(std::string_view name, std::string& error);

  /// The first active object with this name, or at this path ("Parent/Child"), or null.
  SceneObject* find(std::string_view name_or_path) const;
  /// The first active object with `tag`, or null.
  SceneObject* find_with_tag(std::string_view tag) const;
  /// Every active object with `tag`, in creation order (a new list: for scripts and tests).
  std::vector<SceneObject*> find_all_with_tag(std::string_view tag) const;
  /// Calls `f(SceneObject&)` for every active object with `tag`, in creation order, straight from the
  /// tag index (no allocation; what runs every frame uses this). When `f` returns a bool, false stops
  /// the walk. An object tagged or untagged by `f` may be seen or missed.
  template <class F>
  void each_with_tag(Name tag, F&& f) const {
    const std::vector<SceneObject*>* list = tag_list(tag);
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
      SceneObject* o = (*list)[i];
      if (!o || !o->active_in_hierarchy()) continue;
      if constexpr (std::is_same_v<std::invoke_result_t<F&, SceneObject&>, bool>) {
        if (!f(*o)) return;
      } else {
        f(*o);
      }
    }
  }
  /// How many active objects carry `tag` (no allocation; the level managers count every frame).
  size_t count_with_tag(std::string_view tag) const;
  size_t count_with_tag(Name tag) const;
  /// Whether any active object carries `tag` (no allocation; stops at the first).
  bool any_with_tag(Name tag) const;
  /// The first active, enabled component of class `T` in the scene, or null.
  template <class T>
  T* find_component() const {
    T* found = nullptr;
    visit([&](SceneObject& o) {
      if (found || !o.active_in_hierarchy()) return;
      if (T* t = o.get<T>(); t && t->enabled()) found = t;
    });
    return found;
  }
  /// Every component of class `T` on active objects.
  template <class T>
  std::vector<T*> find_all_components() const {
    std::vector<T*> out;
    visit([&](SceneObject& o) {
      if (!o.active_in_hierarchy()) return;
      for (T* t : o.get_all<T>()) out.push_back(t);
    });
    return out;
  }
  /// Root objects: the scene's, then the kept ones, in order.
  const std::vector<SceneObject*>& roots() const { return roots_; }
  /// Calls `f` for every live object, depth first, parents before children.
  void visit(const std::function<void(SceneObject&)>& f) const;
  size_t object_count() const { return objects_.size(); }
  /// Counts changes to the local pose or parent of transforms that carry colliders or rigid bodies, or of
  /// their ancestors (physics re-reads poses only when one of those moved).
  uint64_t transform_version() const { return transform_version_; }
  void note_transform_change() { ++transform_version_; }

  // ----- Scenes
  /// The game's manifest (empty when the game folder has none).
  const Manifest& manifest() const { return manifest_; }
  /// Loads a scene at the end of this frame (the current one is destroyed then). False when the
  /// scene is unknown or has errors (logged); the running scene goes on.
  bool load_scene(std::string_view name);
  bool load_scene(int build_index);
  /// Loads a scene in the background over the next frames; see SceneLoad. A load by a name that is
  /// not in the build list fails at the end of this frame.
  std::shared_ptr<SceneLoad> load_scene_async(std::string_view name);
  void set_load_pacing(LoadPacing p) { load_pacing_ = p; }
  /// Adds a subsystem that reads ahead what a background load's assets need (see LoadPreparer).
  void add_load_preparer(std::shared_ptr<LoadPreparer> p) { load_preparers_.push_back(std::move(p)); }
  LoadPacing load_pacing() const { return load_pacing_; }
  /// Reads, checks and builds a scene of the game now (the runner's first scene). False when it is
  /// unknown or has errors (logged); nothing changes then.
  bool open_scene(std::string_view name);
  /// Builds a checked scene now (tests and the runner's first scene); the game keeps `desc`.
  void activate_scene(std::shared_ptr<SceneDesc> desc);
  /// Builds a copy of a checked scene now.
  void activate_scene(const SceneDesc& desc) { activate_scene(std::make_shared<SceneDesc>(desc)); }
  const std::string& scene_name() const { return scene_name_; }
  /// The active scene's build index, or -1 when it is not in the build list.
  int scene_index() const { return manifest_.index_of(scene_name_); }
  /// Asks the game to stop after this frame.
  void quit() { quit_requested_ = true; }
  bool quit_requested() const { return quit_requested_; }
  /// Opens an http or https URL through the OS services (never through a shell). False for any other
  /// URL. Every accepted URL is also recorded, with or without OS services.
  bool open_url(std::string_view url);
  /// What the game asks of the operating system (none: accepted URLs are only recorded).
  void set_os_services(std::unique_ptr<OsServices> os) { os_ = std::move(os); }
  const std::vector<std::string>& opened_urls() const { return opened_urls_; }

  // ----- Frames
  /// Runs one frame of `dt` real seconds (see docs/architecture.md for the order).
  void step(float dt);
  /// Called first in every frame, after the input's edges are cleared: feeds this frame's input.
  std::function<void(Game&)> input_source;
  /// Hears every message sent, before it is delivered (the runner's recording sets it; unset, a send
  /// pays one test of an empty function).
  std::function<void(const SceneObject& to, Name message, const MessageArg& arg, bool upwards)> message_sent;
  /// Where the frames' time went, in seconds of the steady clock, added up frame after frame.
  struct FrameSplit {
    double input = 0;       ///< clocks, input and its routing
    double physics = 0;     ///< physics steps: their moments, the simulation, contacts, their routines
    double components = 0;  ///< first frames, every-frame moments, routines, the GUI pass, end of frame
    double drawing = 0;     ///< the systems' drawing and presenting
    double rest = 0;        ///< destruction and scene change
  };
  /// Adds each frame's split to `*split` from now on (null stops it; unset, a frame pays a test per part).
  void measure_frames(FrameSplit* split) { split_ = split; }

  // ----- For the engine's own parts
  /// Builds `desc` as live objects under `parent` (null: the scene root), running created/enabled.
  SceneObject& build(const ObjectDesc& desc, SceneObject* parent, bool as_template_root);
  /// Builds several roots as one unit (references may cross between them).
  std::vector<SceneObject*> build_all(const std::vector<const ObjectDesc*>& descs, SceneObject* parent,
                                      bool template_mode, const Vec3* position, const Quat* rotation,
                                      SubtreeRecord* record = nullptr);
  /// Called by SceneObject/Component when a component becomes live or stops being.
  void component_live(Component& c, bool live);
  void component_created(Component& c);
  /// Deliver a contact moment to every enabled component of `o` defining it (physics calls these).
  void deliver_trigger(SceneObject& o, void (*Moments::*moment)(Component&, Collider&), Collider& other);
  void deliver_collision(SceneObject& o, void (*Moments::*moment)(Component&, const Collision&),
                         const Collision& c);
  /// Where the object stands in the tag index (SceneObject keeps it current).
  void retag(SceneObject& o, Name old_tag, Name new_tag);
  /// A root object stopped or started being a root.
  void set_root(SceneObject& o, bool is_root);

 private:
  // What a build has made so far.
  struct BuildLists {
    BuildContext plain;  // for setters that need nothing of the build
    /// Components with values still to set once every object of the build exists.
    std::vector<std::pair<const ComponentDesc*, Component*>> built;
    std::vector<SceneObject*> made;
    std::vector<std::pair<std::string_view, Name>> tags;  // interned so far: a build has few tags
    /// The name of an object's tag text ("" is "Untagged").
    Name tag_of(const std::string& text);
  };
  static SceneObject* construct(Game& game, const ObjectDesc& d, SceneObject* parent, BuildLists& lists);
  // A moment list holds each component beside its class's function for that moment
  // (MomentEntry), so a pass reads neither the class information nor anything else of a component
  // it does not call.
  void run_list(std::vector<MomentEntry>& list);
  // The steps of component_created and component_live, folded into the activation walks
  // (moment_steps.hpp).
  [[gnu::always_inline]] inline void created(Component& c);
  [[gnu::always_inline]] inline void live_on(Component& c);
  [[gnu::always_inline]] inline void live_off(Component& c);
  [[gnu::always_inline]] inline void join_lists(Component& c);
  void run_first_frames();
  void compact(std::vector<MomentEntry>& list, int32_t Component::*slot);
  void destroy_now(SceneObject& o);
  static void record(SceneObject& root, SubtreeRecord& r);
  /// The activation walk (SceneObject::refresh_active) from a recorded root, down its record.
  void walk_record(SubtreeRecord& r, bool parent_active, bool renewing);
  /// Switching a quiet record's subtree (SubtreeRecord::quiet_) on as new from all off, and off.
  [[gnu::always_inline]] inline void renew_quiet_record(SubtreeRecord& r);
  [[gnu::always_inline]] inline void deactivate_quiet_record(SubtreeRecord& r);
  /// When a moment reshaped the subtree mid-walk: the object walk finishes what the record walk owed.
  static void finish_walks_owed(const SubtreeRecord& r, size_t last);
  /// Puts the record's object `i` back as built: local pose and own active flag; marked new.
  static void reset_pose(SceneObject& e, const SubtreeRecord& r, size_t i);
  [[gnu::always_inline]] static inline void copy_pose(Transform& t, const SubtreeRecord::Pose& p);
  void destroy_component_now(Component& c);
  void process_destruction();
  void change_scene();
  void copy_store_notices();  // the store's messages about its file reach the debug log
  void update_async_loads();
  std::shared_ptr<SceneDesc> read_scene(std::string_view name);
  /// Reads and checks a scene file; safe on any thread (it touches nothing of the game but the
  /// template cache, under its lock). Null with `errors` set when it is not sound.
  std::shared_ptr<SceneDesc> read_scene_file(std::string_view name, std::vector<std::string>& errors,
                                             const std::function<void(size_t, size_t)>& progress);

  // A build in stages: objects and components made out of the scene (in slices), then the
  // configured values that refer to other objects, then live all at once.
  struct StagedBuild;
  void stage_objects(StagedBuild& b, size_t max_objects, double max_seconds);
  bool stage_values(StagedBuild& b, size_t max_components, double max_seconds);
  std::vector<SceneObject*> go_live(StagedBuild& b, SceneObject* parent, const Vec3* position,
                                    const Quat* rotation);
  void discard(StagedBuild& b);
  struct AsyncLoad;
  void advance(AsyncLoad& a);
  void finish_failed(AsyncLoad& a);

  Options options_;
  Time time_;
  Input input_;
  std::unique_ptr<PersistentStore> store_;
  DebugLog log_;
  Random random_;
  RoutineScheduler routines_;
  Manifest manifest_;
  static size_t next_shared_index();
  std::vector<std::shared_ptr<void>> shared_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  std::vector<std::shared_ptr<LoadPreparer>> load_preparers_;  // shared with the loading workers
  std::vector<System*> systems_;
  FrameSplit* split_ = nullptr;

  /// Ends an object and keeps its memory for the next one (objects come and go by the thousand).
  struct ObjectDeleter {
    void operator()(SceneObject* o) const;
  };
  SceneObject* new_object(std::string_view name);
  Arena object_memory_;                   // where scene objects live (outlives the list below)
  std::vector<void*> free_object_slots_;  // freed places in it
  std::vector<std::unique_ptr<SceneObject, ObjectDeleter>> objects_;
  std::vector<SceneObject*> roots_;
  // Objects by tag, in the order they joined (a scene's objects leave in one frame: no search).
  using TagList = OrderedSlots<SceneObject, &SceneObject::tag_slot_>;
  std::unordered_map<Name, TagList> tagged_;
  /// The objects carrying `tag` in the order they joined, with null where one left; null when none
  /// ever did.
  const std::vector<SceneObject*>* tag_list(Name tag) const;
  std::vector<MomentEntry> frame_list_, physics_list_, gui_list_;  // started, live components
  bool frame_dirty_ = false, physics_dirty_ = false, gui_dirty_ = false;
  std::vector<Handle<Component>> start_pending_;
  std::vector<Handle<SceneObject>> destroy_queue_;
  std::vector<Handle<Component>> destroy_components_;
  struct Delayed {
    double due;
    Handle<SceneObject> target;
  };
  std::vector<Delayed> delayed_destroys_;
  std::map<std::string, TemplateRef, std::less<>> template_cache_;
  mutable std::mutex template_mutex_;  // the cache is shared with the loading threads

  std::string scene_name_;
  std::shared_ptr<SceneDesc> scene_desc_;
  std::shared_ptr<SceneDesc> next_scene_;
  std::vector<std::unique_ptr<AsyncLoad>> async_loads_;
  std::unique_ptr<AsyncLoad> pending_activation_;  // its objects join the scene at the scene change
  LoadPacing load_pacing_ = LoadPacing::Frames;
  std::vector<std::string> opened_urls_;
  std::unique_ptr<OsServices> os_;
  bool quit_requested_ = false;
  size_t store_notices_seen_ = 0;
  uint64_t transform_version_ = 0;
};

}  // namespace sg
