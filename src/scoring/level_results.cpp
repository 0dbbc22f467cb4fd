#include "scoring/level_results.hpp"

#include <cstdio>

#include "core/gun_2.hpp"
#include "core/saved_state.hpp"
#include "flow/level_state.hpp"
#include "platform/physics/bullet_events.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/presentation/camera.hpp"
#include "platform/runtime/game.hpp"
#include "scoring/distances.hpp"
#include "scoring/score_counts.hpp"

namespace sg {
namespace {

/// The hit kind a change of `c` says, or null (a count that names no kind).
const char* kind_of(Count c) {
  switch (c) {
    case Count::headValue:
      return "head";
    case Count::bottleValue:
      return "bottle";
    case Count::cashValue_:
      return "cash bottle";
    case Count::civilValue:
      return "civilian";
    case Count::TValue:
      return "T shot";
    default:
      return nullptr;
  }
}

/// The frames after a hit in which the scoring's changes belong to it: the hit reaction activates
/// the adders' object at the hit, and their first frame comes at the latest in the next frame.
constexpr uint64_t kScoringFrames = 1;

}  // namespace

void LevelResults::on_first_frame() {
  started_ = game().time().time;
  if (!rifle_row()) warn_once("rifle", "`rifle` names no rifle with a record: the record is not kept");
  shot_id_ = game().shared<RifleEvents>().shot.add([this](const Gun_2& gun) {
    ShotEntry e;
    e.time = game().time().time - started_;
    e.kind = "miss";
    shots_.push_back(std::move(e));
    const Camera* view = gun.NormalCamera.get();
    from_ = view ? view->transform().position() : gun.transform().position();
  });
  hit_id_ = game().shared<BulletEvents>().hit.add(
      [this](const Component& bullet, const RaycastHit& h) { hit(bullet, h); });
  count_id_ =
      game().shared<ScoreEvents>().changed.add([this](Count c, const Component&, int32_t was, int32_t now) {
        if (shots_.empty() || shots_.back().target.empty()) return;
        ShotEntry& e = shots_.back();
        if (game().time().frame_count > e.frame + kScoringFrames) return;
        if (c == Count::coinScore) {
          e.points += now - was;
          if (e.kind == "hit") e.kind = "body";
        } else if (const char* k = kind_of(c); k && (e.kind == "hit" || e.kind == "body")) {
          e.kind = k;
        }
      });
  // Shown the frame after the ending, once the win or lose screen has paid what it pays on showing.
  end_id_ = game().shared<LevelOutcomeEvents>().ended.add(
      [this](const Component&, bool, const std::string&) { start_routine(show_next_frame()); });
}

void LevelResults::on_destroyed() {
  game().shared<RifleEvents>().shot.remove(shot_id_);
  game().shared<BulletEvents>().hit.remove(hit_id_);
  game().shared<ScoreEvents>().changed.remove(count_id_);
  game().shared<LevelOutcomeEvents>().ended.remove(end_id_);
}

void LevelResults::hit(const Component&, const RaycastHit& h) {
  // The first impact of the last shot is its hit (a shot fired before this scene has no entry).
  if (shots_.empty() || !shots_.back().target.empty()) return;
  ShotEntry& e = shots_.back();
  e.target = h.transform ? h.transform->object().name() : "?";
  e.kind = "hit";
  e.distance = (h.point - from_).length();
  e.frame = game().time().frame_count;
}

const RifleRecordRow* LevelResults::rifle_row() {
  for (const RifleRecordRow& r : kRifleRecords)
    if (rifle == r.rifle) return &r;
  return nullptr;
}

std::string LevelResults::shots_text() const {
  size_t longest = shots_.size();
  for (size_t i = 0; i < shots_.size(); ++i)
    if (!shots_[i].target.empty() &&
        (longest == shots_.size() || shots_[i].distance > shots_[longest].distance))
      longest = i;
  std::string out;
  char line[160];
  for (size_t i = 0; i < shots_.size(); ++i) {
    const ShotEntry& e = shots_[i];
    if (e.target.empty())
      std::snprintf(line, sizeof line, "%5.1f s  miss", e.time);
    else
      std::snprintf(line, sizeof line, "%5.1f s  %s  %s  %.2f m  %+d%s", e.time, e.target.c_str(),
                    e.kind.c_str(), static_cast<double>(e.distance), e.points,
                    i == longest ? "  << longest" : "");
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out.empty() ? "no shots" : out;
}

Routine LevelResults::show_next_frame() {
  co_await next_frame();
  show();
}

void LevelResults::show() {
  float best = 0;
  for (const ShotEntry& e : shots_)
    if (!e.target.empty() && e.distance > best) best = e.distance;
  const RifleRecordRow* row = rifle_row();
  const bool raised = row && write_record(game().store(), row->key, round_to_centimetres(best));
  if (Label* l = shotsText.get()) l->text = shots_text();
  if (Label* l = recordText.get()) {
    char text[120];
    const float record = row ? read_key(game().store(), row->key) : 0;
    std::snprintf(text, sizeof text, "Best with the %s rifle: %.2f m%s", rifle.c_str(),
                  static_cast<double>(record), raised ? "  (new record)" : "");
    l->text = text;
  }
  if (SceneObject* p = panel.get())
    p->set_active(true);
  else
    warn_once("panel", "`panel` is not set: the results are not shown");
  if (const auto& told = game().shared<ScoreEvents>().results) told(*this, shots_text());
}

SG_COMPONENT(LevelResults);

}  // namespace sg
