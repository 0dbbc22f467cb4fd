// What the game keeps of a build in stages and of a background load (internal to runtime/).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/background_job.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

// A build in three stages, so that a background load can spread the first two over frames while
// its objects stay out of the scene, unseen: objects and plain values; values that refer to other
// objects of the build; then placing the roots and going live.
struct Game::StagedBuild {
  BuildLists lists;
  const std::vector<const ObjectDesc*>* descs = nullptr;
  std::vector<SceneObject*> new_roots;
  size_t next_value = 0;  // in lists.built
  bool template_mode = false;
};

/// What the worker thread hands over (written by it, then `finished` is set).
struct SceneRead {
  std::atomic<bool> finished{false};
  std::atomic<size_t> bytes{0}, total{0};  // how far the reader is through the file
  std::shared_ptr<SceneDesc> desc;
  std::vector<std::string> errors;
  /// What each preparer read ahead, in the order of `preparers`.
  std::vector<std::shared_ptr<LoadPreparer>> preparers;
  std::vector<std::shared_ptr<void>> prepared;
};

struct Game::AsyncLoad {
  enum class Stage : uint8_t { Reading, Objects, Values, Loaded };
  std::shared_ptr<SceneLoad> load;
  std::shared_ptr<SceneRead> read;
  BackgroundJob worker;
  Stage stage = Stage::Reading;
  int read_frames = 1;             // paced: the frame by which the read is taken (waited for if need be)
  bool staged_this_frame = false;  // real time: this frame made objects or set values
  std::vector<const ObjectDesc*> roots;
  size_t objects = 0;  // in the scene
  StagedBuild build;
};

}  // namespace sg
