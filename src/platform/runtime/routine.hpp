// Timed routines: C++20 coroutines owned by a component.
//
//   Routine Blink() {
//     for (;;) { light->set_enabled(!light->enabled()); co_await seconds(0.5f); }
//   }
//   ... start_routine(Blink());
//
// A routine waits scaled seconds (`seconds`), real seconds (`real_seconds`), one frame
// (`next_frame`), the end of the frame (`end_of_frame`), the next physics step
// (`next_physics_step`), a condition (`until`), another routine (`co_await Other()` runs it
// inside this one; `wait_for(id)` waits for one started apart). A routine stops when its object is
// deactivated or destroyed; it keeps running while only its component is disabled.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "platform/base/arena.hpp"
#include "platform/base/std_compat.hpp"

namespace sg {

class Component;
class RoutineScheduler;

/// Identifies a started routine; empty (false) when none was started.
struct RoutineId {
  uint32_t slot = 0;
  uint32_t gen = 0;
  explicit operator bool() const { return gen != 0; }
  bool operator==(const RoutineId&) const = default;
};

/// The return type of a routine's coroutine function.
class [[nodiscard]] Routine {
 public:
  struct promise_type {
    RoutineScheduler* sched = nullptr;
    uint32_t slot = 0;
    std::coroutine_handle<> continuation;  // the routine that awaits this one, if nested

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    auto final_suspend() noexcept {
      struct Final {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
          auto c = h.promise().continuation;
          return c ? c : std::noop_coroutine();
        }
        void await_resume() noexcept {}
      };
      return Final{};
    }
    void return_void() {}
    // Frames come from the small-block pool: a component that starts routines as it goes (one a
    // frame, some do) costs the heap nothing once the pool has their size.
    static void* operator new(size_t bytes) { return pool_allocate(bytes); }
    static void operator delete(void* p, size_t bytes) noexcept { pool_free(p, bytes); }
    // Nothing throws to the player: a routine that throws is a programming error.
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }

  // Awaiting a routine runs it inside the awaiting one.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept {
    h_.promise().sched = parent.promise().sched;
    h_.promise().slot = parent.promise().slot;
    h_.promise().continuation = parent;
    return h_;
  }
  void await_resume() const noexcept {}

 private:
  Handle h_;
};

/// Runs the routines of one game: who waits for what, and who is due.
class RoutineScheduler {
 public:
  RoutineScheduler() = default;
  RoutineScheduler(const RoutineScheduler&) = delete;
  ~RoutineScheduler();

  /// Starts `r` for `owner` and runs it to its first wait.
  RoutineId start(Component* owner, Routine r);
  /// Stops a routine (a routine that stops itself ends at its next wait).
  void stop(RoutineId id);
  /// Whether the routine is still running or waiting.
  bool alive(RoutineId id) const;
  /// Routines alive now.
  size_t count() const { return slots_.size() - free_.size(); }

  /// The clock the waits read; the game sets it at the start of every frame.
  void set_clock(double game_time, double real_time, uint64_t frame) {
    game_time_ = game_time;
    real_time_ = real_time;
    frame_ = frame;
  }
  /// Resumes what is due this frame: time waits, frame waits, conditions and finished awaits.
  void run_due();
  /// Resumes the routines waiting for the end of the frame.
  void run_end_of_frame();
  /// Resumes the routines waiting for a physics step.
  void run_physics_step();

  // Used by the awaitables.
  void wait_scaled(uint32_t slot, float seconds, std::coroutine_handle<> h);
  void wait_real(uint32_t slot, float seconds, std::coroutine_handle<> h);
  void wait_frame(uint32_t slot, std::coroutine_handle<> h);
  void wait_end_of_frame(uint32_t slot, std::coroutine_handle<> h);
  void wait_physics(uint32_t slot, std::coroutine_handle<> h);
  void wait_until(uint32_t slot, std::function<bool()> pred, std::coroutine_handle<> h);
  /// Returns false when `target` has already finished (then the awaiting routine goes on).
  bool wait_routine(uint32_t slot, RoutineId target, std::coroutine_handle<> h);

 private:
  struct Slot {
    Routine::Handle root;
    std::coroutine_handle<> leaf;  // the frame waiting now
    Component* owner = nullptr;
    uint32_t gen = 1;
    bool live = false;
    bool running = false;
    bool stop_requested = false;
    std::vector<RoutineId> waiters;
  };
  struct Timed {
    double due;
    uint64_t frame;
    uint32_t slot, gen;
    bool operator>(const Timed& o) const { return due != o.due ? due > o.due : frame > o.frame; }
  };
  struct Entry {
    uint32_t slot, gen;
  };
  /// A one-frame wait and the frame it began in: it ends in a later frame, whichever pass began it.
  struct FrameWait {
    uint32_t slot, gen;
    uint64_t frame;
  };
  struct Condition {
    uint32_t slot, gen;
    uint64_t frame;
    std::function<bool()> pred;
  };

  using TimedQueue = std::priority_queue<Timed, std::vector<Timed>, std::greater<>>;

  Entry entry(uint32_t slot, std::coroutine_handle<> h);
  void run_timed(TimedQueue& queue, double now);
  void resume(Entry e);
  void finish(uint32_t slot);
  void run_list(std::vector<Entry>& list);
  void run_next_frame();

  std::vector<Slot> slots_{Slot{}};  // slot 0 is never used, so an empty id stays empty
  std::vector<uint32_t> free_{0};
  TimedQueue scaled_, real_;
  std::vector<Timed> deferred_;  // scratch of run_timed
  std::vector<FrameWait> next_frame_, frame_scratch_;
  std::vector<Entry> end_of_frame_, physics_, ready_;
  std::vector<Condition> conditions_;
  std::vector<Entry> scratch_;
  double game_time_ = 0, real_time_ = 0;
  uint64_t frame_ = 0;
};

namespace detail {
/// Base of the awaitables: always suspends, and hands the waiting frame to the scheduler.
template <class Derived>
struct Wait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) {
    auto& p = h.promise();
    static_cast<Derived*>(this)->enqueue(*p.sched, p.slot, h);
  }
  void await_resume() const noexcept {}
};
}  // namespace detail

namespace detail {
/// A wait of some seconds on one of the scheduler's clocks.
template <void (RoutineScheduler::*Clock)(uint32_t, float, std::coroutine_handle<>)>
struct WaitSeconds : Wait<WaitSeconds<Clock>> {
  float s = 0;
  void enqueue(RoutineScheduler& r, uint32_t slot, std::coroutine_handle<> h) { (r.*Clock)(slot, s, h); }
};
}  // namespace detail

/// Waits `s` seconds of scaled game time (at least one frame; stands still at time scale 0).
inline auto seconds(float s) {
  detail::WaitSeconds<&RoutineScheduler::wait_scaled> a;
  a.s = s;
  return a;
}
/// Waits `s` seconds of real time (at least one frame).
inline auto real_seconds(float s) {
  detail::WaitSeconds<&RoutineScheduler::wait_real> a;
  a.s = s;
  return a;
}
/// Waits until the next frame (from any pass of this one: a wait begun before the due routines run
/// does not end in the same frame).
inline auto next_frame() {
  struct A : detail::Wait<A> {
    void enqueue(RoutineScheduler& r, uint32_t slot, std::coroutine_handle<> h) { r.wait_frame(slot, h); }
  };
  return A{};
}
/// Waits until the end of this frame (after the GUI pass and drawing).
inline auto end_of_frame() {
  struct A : detail::Wait<A> {
    void enqueue(RoutineScheduler& r, uint32_t slot, std::coroutine_handle<> h) {
      r.wait_end_of_frame(slot, h);
    }
  };
  return A{};
}
/// Waits until after the next physics step.
inline auto next_physics_step() {
  struct A : detail::Wait<A> {
    void enqueue(RoutineScheduler& r, uint32_t slot, std::coroutine_handle<> h) { r.wait_physics(slot, h); }
  };
  return A{};
}
/// Waits until `pred` holds (checked once a frame, from the next frame on).
inline auto until(std::function<bool()> pred) {
  struct A : detail::Wait<A> {
    std::function<bool()> pred;
    void enqueue(RoutineScheduler& r, uint32_t slot, std::coroutine_handle<> h) {
      r.wait_until(slot, std::move(pred), h);
    }
  };
  A a;
  a.pred = std::move(pred);
  return a;
}
/// Waits until the routine `id` (started apart) has finished or was stopped.
inline auto wait_for(RoutineId id) {
  struct A {
    RoutineId id;
    bool await_ready() const noexcept { return !id; }
    bool await_suspend(Routine::Handle h) {
      auto& p = h.promise();
      return p.sched->wait_routine(p.slot, id, h);
    }
    void await_resume() const noexcept {}
  };
  return A{id};
}

}  // namespace sg
