// What a subsystem reads ahead for a scene that loads in the background, so its files are read and
// decoded on the loading worker instead of on the frame's thread while the level's objects are made.
#pragma once

#include <memory>
#include <vector>

#include "platform/data/scene_data.hpp"

namespace sg {

class LoadPreparer {
 public:
  virtual ~LoadPreparer() = default;
  /// On the loading worker, once the scene and its templates are read and sound: reads and decodes
  /// what the subsystem will need of `assets`. It must touch nothing of the game that the frame's
  /// thread may change (what it shares with that thread, it guards itself). What it returns goes to
  /// `adopt`.
  virtual std::shared_ptr<void> read_ahead(const std::vector<AssetUse>& assets) = 0;
  /// On the frame's thread, when the read is taken and before any object of the scene is made: takes
  /// over what `read_ahead` gave (not called for a load that failed or was stopped before that).
  virtual void adopt(std::shared_ptr<void> read) = 0;
};

}  // namespace sg
