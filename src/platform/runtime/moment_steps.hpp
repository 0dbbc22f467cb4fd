// How a component comes alive and joins the game's moment lists, and leaves them: the steps of
// `Game::component_created` and `Game::component_live`, inline so that the activation walks
// (game.cpp) and the record walks (subtree_record.cpp) fold them into their loops. Internal to the
// runtime's sources.
#pragma once

#include "platform/runtime/game.hpp"

namespace sg {

void Game::created(Component& c) {
  if (c.created_) return;
  c.created_ = true;
  if (c.info_->moments.created) c.info_->moments.created(c);
}

void Game::join_lists(Component& c) {
  const Moments& m = c.info_->moments;
  if (m.frame) {
    c.frame_slot_ = static_cast<int32_t>(frame_list_.size());
    frame_list_.push_back({&c, m.frame, m.frame_run});
  }
  if (m.physics_step) {
    c.physics_slot_ = static_cast<int32_t>(physics_list_.size());
    physics_list_.push_back({&c, m.physics_step, m.physics_step_run});
  }
  if (m.gui) {
    c.gui_slot_ = static_cast<int32_t>(gui_list_.size());
    gui_list_.push_back({&c, m.gui, nullptr});
  }
}

void Game::live_on(Component& c) {
  const Moments& m = c.info_->moments;
  if (c.live_enabled_ || c.destroy_pending_) return;
  c.live_enabled_ = true;
  if (!c.started_ && !m.first_frame) c.started_ = true;
  if (c.started_) {
    join_lists(c);
  } else if (!c.start_pending_) {
    // It joins the moment lists after its first frame: no other moment comes before that.
    c.start_pending_ = true;
    start_pending_.emplace_back(&c);
  }
  if (m.enabled) m.enabled(c);
}

void Game::live_off(Component& c) {
  if (!c.live_enabled_) return;
  c.live_enabled_ = false;
  if (c.frame_slot_ >= 0) frame_list_[static_cast<size_t>(c.frame_slot_)].c = nullptr, frame_dirty_ = true;
  if (c.physics_slot_ >= 0)
    physics_list_[static_cast<size_t>(c.physics_slot_)].c = nullptr, physics_dirty_ = true;
  if (c.gui_slot_ >= 0) gui_list_[static_cast<size_t>(c.gui_slot_)].c = nullptr, gui_dirty_ = true;
  c.frame_slot_ = c.physics_slot_ = c.gui_slot_ = -1;
  if (const auto disabled = c.info_->moments.disabled) disabled(c);
}

}  // namespace sg
