// One job run off the frame's thread: the loading worker's and the network clock's. Where the
// platform gives no threads (the browser build runs in one), the job runs at once, inside `start`,
// on the caller's thread; a caller waits for it with `join` either way.
#pragma once

#include <functional>
#include <thread>

namespace sg {

class BackgroundJob {
 public:
  BackgroundJob() = default;
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;
  ~BackgroundJob() { join(); }

  /// Runs `job` on a thread of its own, or here and now where no thread can be started. Returns
  /// whether it went to a thread.
  bool start(std::function<void()> job);
  /// Waits for a job on a thread to end; nothing to do for one that ran at once.
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  /// A job is on a thread and not yet joined.
  bool joinable() const { return thread_.joinable(); }

 private:
  std::thread thread_;
};

}  // namespace sg
