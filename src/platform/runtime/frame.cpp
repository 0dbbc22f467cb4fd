// One frame of the game, in the order docs/architecture.md gives.
#include <algorithm>
#include <chrono>

#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"

namespace sg {

void Game::copy_store_notices() {
  const auto& notices = store_->notices();
  for (; store_notices_seen_ < notices.size(); ++store_notices_seen_) log_.log(notices[store_notices_seen_]);
}

namespace {
// Adds the time since the last mark to a part of the frame's split, when one is measured.
class SplitMarks {
 public:
  explicit SplitMarks(Game::FrameSplit* split) : split_(split) {
    if (split_) last_ = std::chrono::steady_clock::now();
  }
  void mark(double Game::FrameSplit::*part) {
    if (!split_) return;
    auto now = std::chrono::steady_clock::now();
    split_->*part += std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }

 private:
  Game::FrameSplit* split_;
  std::chrono::steady_clock::time_point last_;
};
}  // namespace

void Game::step(float dt) {
  SplitMarks split(split_);
  dt = std::max(0.0f, dt);
  // 1. Clocks.
  time_.unscaled_delta_time = dt;
  time_.delta_time = dt * std::max(0.0f, time_.time_scale);
  time_.time += time_.delta_time;
  time_.real_time += dt;
  uint64_t frame = time_.frame_count + 1;
  routines_.set_clock(time_.time, time_.real_time, frame);

  // 2. Input.
  input_.begin_frame();
  if (input_source) input_source(*this);
  each_system([&](System& s) { s.input_received(); });
  split.mark(&FrameSplit::input);

  // 3. First frames of the components that became live since the last frame: no other moment of a
  // component runs before its first frame.
  run_first_frames();
  split.mark(&FrameSplit::components);
  // 4. Physics steps: physics-step hooks, simulation, contacts, then routines waiting for the step.
  double target = time_.time;
  if (target - time_.physics_time > kMaxPhysicsPerFrame) time_.physics_time = target - kMaxPhysicsPerFrame;
  if (physics_dirty_) compact(physics_list_, &Component::physics_slot_), physics_dirty_ = false;
  while (time_.physics_step > 0 && time_.physics_time + time_.physics_step <= target + 1e-9) {
    time_.in_physics_step = true;
    run_list(physics_list_);
    each_system([&](System& s) { s.physics_simulate(time_.physics_step); });
    each_system([&](System& s) { s.physics_contacts(); });
    time_.in_physics_step = false;
    routines_.run_physics_step();
    time_.physics_time += time_.physics_step;
  }
  split.mark(&FrameSplit::physics);

  // 5. First frames of what became live during the physics steps.
  run_first_frames();

  // 6. Every-frame hooks. (A moment list is closed up before its pass, when components left it
  // since the last one, and at the end of the frame.)
  if (frame_dirty_) compact(frame_list_, &Component::frame_slot_), frame_dirty_ = false;
  run_list(frame_list_);

  // 7. Routines that are due.
  routines_.run_due();

  // 8. Drawing, then the GUI pass over it.
  split.mark(&FrameSplit::components);
  each_system([&](System& s) { s.draw_scene(); });
  split.mark(&FrameSplit::drawing);
  if (gui_dirty_) compact(gui_list_, &Component::gui_slot_), gui_dirty_ = false;
  run_list(gui_list_);
  split.mark(&FrameSplit::components);
  each_system([&](System& s) { s.present(); });
  split.mark(&FrameSplit::drawing);

  // 9. End of frame routines.
  routines_.run_end_of_frame();
  split.mark(&FrameSplit::components);

  // 10. What was destroyed this frame goes.
  process_destruction();

  // 11. Scene change.
  update_async_loads();
  change_scene();

  copy_store_notices();
  time_.frame_count = frame;
  if (frame_dirty_) compact(frame_list_, &Component::frame_slot_), frame_dirty_ = false;
  if (physics_dirty_) compact(physics_list_, &Component::physics_slot_), physics_dirty_ = false;
  if (gui_dirty_) compact(gui_list_, &Component::gui_slot_), gui_dirty_ = false;
  split.mark(&FrameSplit::rest);
}

}  // namespace sg
