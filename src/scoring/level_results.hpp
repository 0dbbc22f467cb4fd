// The level's shot log and the results beside the end-of-level count-ups: every shot the rifle
// fires (when, what it hit, which kind of hit the scoring made of it, how far, how many points),
// the longest one marked, and the best distance of the level's rifle, a record of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/saved_keys.hpp"
#include "platform/base/handle.hpp"
#include "platform/physics/queries.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// One shot of the level.
struct ShotEntry {
  double time = 0;     ///< game time of the shot, seconds since the level started
  std::string target;  ///< the object hit ("" for a miss)
  std::string kind;    ///< what the scoring made of it: "head", "body", "bottle", ..., or "miss"
  float distance = 0;  ///< from the rifle's view to the hit point, metres
  int32_t points = 0;  ///< the score it brought (the change of `GameM`'s score)
  uint64_t frame = 0;  ///< the frame of the hit, to tell the scoring's changes for it
};

/// The rifles with a distance record of their own, and the key each is kept under.
struct RifleRecordRow {
  const char* rifle;  ///< the name a level's `LevelResults` gives (the shop's names)
  FloatKey key;
};
inline constexpr RifleRecordRow kRifleRecords[] = {
    {"standard", FloatKey("BestShot")},
    {"50c", FloatKey("BestShot50c")},
    {"m24", FloatKey("BestShotm24")},
    {"svd", FloatKey("BestShotsvd")},
};

/// Keeps the level's shot log (the runtime's record of each shot, `shots()`), and the frame after the
/// level ends shows `panel` with the shots and the rifle's record, raising that record when a shot beat it.
class LevelResults : public Component {
 public:
  SG_FIELDS_BEGIN(LevelResults);
  SG_FIELD(Handle<SceneObject>, panel);       ///< activated when the level ends, won or lost
  SG_FIELD(Handle<Label>, shotsText);         ///< the shots, one a line, the longest marked
  SG_FIELD(Handle<Label>, recordText);        ///< the rifle's best distance
  SG_FIELD(std::string, rifle) = "standard";  ///< which rifle's record (a row of kRifleRecords)
  SG_FIELDS_END();

  void on_first_frame();
  void on_destroyed();

  /// The level's shots so far.
  const std::vector<ShotEntry>& shots() const { return shots_; }
  /// The text of the results: a line per shot ("12.3 s  Head1  head  87.52 m  +2  << longest").
  std::string shots_text() const;
  /// Shows the panel and its texts and raises the rifle's record (what the level's end does).
  void show();

 private:
  void hit(const Component& bullet, const RaycastHit& hit);
  Routine show_next_frame();
  const RifleRecordRow* rifle_row();
  std::vector<ShotEntry> shots_;
  Vec3 from_;  // where the last shot left from
  double started_ = 0;
  int shot_id_ = 0, hit_id_ = 0, count_id_ = 0, end_id_ = 0;
};

}  // namespace sg
