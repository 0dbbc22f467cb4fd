// A run of one class's components in a moment list, for a class that does a moment's work for all
// of them together (`static void on_frame_run(MomentRun&)` or `on_physics_step_run`).
#pragma once

#include <cstddef>
#include <vector>

namespace sg {

class Component;
class MomentRun;

/// One entry of a moment list: the component, its class's function for that moment, and for a
/// class that works in runs, its run function (then `fn` only tells the classes apart).
struct MomentEntry {
  // Made without a value: a list grows by room that is written over at once (Game::renew_quiet_record).
  MomentEntry() {}  // NOLINT: no "= default", which would zero the room first
  MomentEntry(Component* component, void (*f)(Component&), void (*r)(MomentRun&))
      : c(component), fn(f), run(r) {}
  Component* c;
  void (*fn)(Component&);
  void (*run)(MomentRun&);
};

/// The places of a moment list that hold components of one class standing together, in list order.
/// The run's work is the work of calling each in turn: read a place when its turn comes, because an
/// earlier one's work may have taken a later one out of the list (the place reads null then), and
/// the list may grow (and move) while the run goes on.
class MomentRun {
 public:
  MomentRun(const std::vector<MomentEntry>& list, size_t begin, size_t end)
      : list_(&list), begin_(begin), end_(end) {}
  /// The number of places, empty ones included.
  size_t size() const { return end_ - begin_; }
  /// The component at place `i` as its class `T`, or null when it has left the list.
  template <class T>
  T* get(size_t i) const {
    return static_cast<T*>((*list_)[begin_ + i].c);
  }

 private:
  const std::vector<MomentEntry>* list_;
  size_t begin_, end_;
};

}  // namespace sg
