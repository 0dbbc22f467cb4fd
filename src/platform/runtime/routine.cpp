#include "platform/runtime/routine.hpp"

#include <algorithm>
#include <iterator>

#include "platform/runtime/component.hpp"

namespace sg {

namespace {
// Game-time waits compare with this slack so that a wait of exactly N frames ends on frame N
// despite rounding in the summed frame deltas (seconds).
constexpr double kTimeSlack = 1e-7;
}  // namespace

RoutineScheduler::~RoutineScheduler() {
  for (auto& s : slots_)
    if (s.live && s.root) s.root.destroy();
}

RoutineId RoutineScheduler::start(Component* owner, Routine r) {
  Routine::Handle h = r.release();
  if (!h) return {};
  uint32_t idx;
  if (free_.size() > 1) {  // free_[0] is the reserved slot 0
    idx = free_.back();
    free_.pop_back();
  } else {
    idx = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[idx];
  s.root = h;
  s.leaf = h;
  s.owner = owner;
  s.live = true;
  s.running = false;
  s.stop_requested = false;
  h.promise().sched = this;
  h.promise().slot = idx;
  RoutineId id{idx, s.gen};
  if (owner) owner->routines_.push_back(id);
  resume(Entry{idx, s.gen});
  return id;
}

bool RoutineScheduler::alive(RoutineId id) const {
  return id && id.slot < slots_.size() && slots_[id.slot].live && slots_[id.slot].gen == id.gen;
}

void RoutineScheduler::stop(RoutineId id) {
  if (!alive(id)) return;
  Slot& s = slots_[id.slot];
  if (s.running) {
    s.stop_requested = true;  // it is on the stack: end it when it next waits
    return;
  }
  finish(id.slot);
}

RoutineScheduler::Entry RoutineScheduler::entry(uint32_t slot, std::coroutine_handle<> h) {
  slots_[slot].leaf = h;
  return Entry{slot, slots_[slot].gen};
}

void RoutineScheduler::resume(Entry e) {
  if (e.slot >= slots_.size()) return;
  {
    Slot& s = slots_[e.slot];
    if (!s.live || s.gen != e.gen || !s.leaf || s.running) return;
    s.running = true;
    std::coroutine_handle<> leaf = std::exchange(s.leaf, {});
    leaf.resume();  // may start routines and so move `slots_`
  }
  Slot& s = slots_[e.slot];
  s.running = false;
  if (s.root.done() || s.stop_requested) finish(e.slot);
}

void RoutineScheduler::finish(uint32_t slot) {
  Slot& s = slots_[slot];
  if (!s.live) return;
  Routine::Handle root = std::exchange(s.root, {});
  Component* owner = std::exchange(s.owner, nullptr);
  RoutineId id{slot, s.gen};
  std::vector<RoutineId> waiters = std::move(s.waiters);
  s.waiters.clear();
  s.live = false;
  s.leaf = {};
  s.stop_requested = false;
  ++s.gen;
  if (s.gen == 0) s.gen = 1;
  free_.push_back(slot);
  if (owner) {
    // Searched from the back: stopping all of a component's routines goes last to first, so a
    // component with many routines is cleared in linear time.
    auto& list = owner->routines_;
    if (auto it = std::find(list.rbegin(), list.rend(), id); it != list.rend())
      list.erase(std::next(it).base());
  }
  if (root) root.destroy();  // destroys nested routines too
  for (RoutineId w : waiters) ready_.push_back(Entry{w.slot, w.gen});
}

void RoutineScheduler::wait_scaled(uint32_t slot, float secs, std::coroutine_handle<> h) {
  Entry e = entry(slot, h);
  scaled_.push(Timed{game_time_ + std::max(0.0f, secs), frame_, e.slot, e.gen});
}

void RoutineScheduler::wait_real(uint32_t slot, float secs, std::coroutine_handle<> h) {
  Entry e = entry(slot, h);
  real_.push(Timed{real_time_ + std::max(0.0f, secs), frame_, e.slot, e.gen});
}

void RoutineScheduler::wait_frame(uint32_t slot, std::coroutine_handle<> h) {
  Entry e = entry(slot, h);
  next_frame_.push_back(FrameWait{e.slot, e.gen, frame_});
}

void RoutineScheduler::wait_end_of_frame(uint32_t slot, std::coroutine_handle<> h) {
  end_of_frame_.push_back(entry(slot, h));
}

void RoutineScheduler::wait_physics(uint32_t slot, std::coroutine_handle<> h) {
  physics_.push_back(entry(slot, h));
}

void RoutineScheduler::wait_until(uint32_t slot, std::function<bool()> pred, std::coroutine_handle<> h) {
  Entry e = entry(slot, h);
  conditions_.push_back(Condition{e.slot, e.gen, frame_, std::move(pred)});
}

bool RoutineScheduler::wait_routine(uint32_t slot, RoutineId target, std::coroutine_handle<> h) {
  if (!alive(target) || target.slot == slot) return false;
  Entry e = entry(slot, h);
  slots_[target.slot].waiters.push_back(RoutineId{e.slot, e.gen});
  return true;
}

void RoutineScheduler::run_list(std::vector<Entry>& list) {
  scratch_.clear();
  std::swap(scratch_, list);  // what a resumed routine queues waits for the next round
  std::vector<Entry> batch = std::move(scratch_);
  for (Entry e : batch) resume(e);
  scratch_ = std::move(batch);
}

void RoutineScheduler::run_next_frame() {
  // Waits begun in this frame (its input, first frames, physics steps or every-frame moments) stay
  // for the next, ahead of what the resumed routines queue now.
  frame_scratch_.clear();
  std::swap(frame_scratch_, next_frame_);
  std::vector<FrameWait> batch = std::move(frame_scratch_);
  for (const FrameWait& w : batch)
    if (w.frame >= frame_) next_frame_.push_back(w);
  for (const FrameWait& w : batch)
    if (w.frame < frame_) resume(Entry{w.slot, w.gen});
  frame_scratch_ = std::move(batch);
}

void RoutineScheduler::run_timed(TimedQueue& queue, double now) {
  // Waits queued this frame are due next frame at the earliest; they are set aside rather than
  // stopping the scan, since one may sort before an older wait that is due now.
  deferred_.clear();
  while (!queue.empty()) {
    const Timed& t = queue.top();
    if (t.due > now + kTimeSlack) break;
    Timed due = t;
    queue.pop();
    if (due.frame >= frame_) {
      deferred_.push_back(due);
    } else {
      resume(Entry{due.slot, due.gen});
    }
  }
  for (const Timed& t : deferred_) queue.push(t);
}

void RoutineScheduler::run_due() {
  run_next_frame();
  run_timed(scaled_, game_time_);
  run_timed(real_, real_time_);
  if (!conditions_.empty()) {
    std::vector<Condition> conds = std::move(conditions_);
    conditions_.clear();
    for (auto& c : conds) {
      if (!alive(RoutineId{c.slot, c.gen})) continue;
      if (c.frame < frame_ && c.pred()) {
        resume(Entry{c.slot, c.gen});
      } else {
        conditions_.push_back(std::move(c));
      }
    }
  }
  // Routines that waited for a routine that has finished go on in the same frame.
  for (int round = 0; !ready_.empty() && round < 64; ++round) {
    std::vector<Entry> batch = std::move(ready_);
    ready_.clear();
    for (Entry e : batch) resume(e);
  }
}

void RoutineScheduler::run_end_of_frame() { run_list(end_of_frame_); }

void RoutineScheduler::run_physics_step() { run_list(physics_); }

}  // namespace sg
