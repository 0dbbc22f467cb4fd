// A list of callbacks that several parts of the game can hear one event through (the headless
// report, the rifle's HUD, tests), each added and removed on its own.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace sg {

template <class... Args>
class Listeners {
 public:
  using Fn = std::function<void(Args...)>;

  /// Adds a listener; the returned id removes it. Not to be called while the listeners run.
  int add(Fn f) {
    fns_.emplace_back(++last_id_, std::move(f));
    return last_id_;
  }
  /// Removes the listener `id` (an unknown id is ignored).
  void remove(int id) {
    std::erase_if(fns_, [id](const auto& e) { return e.first == id; });
  }
  /// Whether anyone listens (so the caller can skip preparing the event).
  explicit operator bool() const { return !fns_.empty(); }
  /// Calls every listener in the order they were added.
  void operator()(Args... args) const {
    for (const auto& [id, f] : fns_) f(args...);
  }

 private:
  std::vector<std::pair<int, Fn>> fns_;
  int last_id_ = 0;
};

}  // namespace sg
