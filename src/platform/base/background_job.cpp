#include "platform/base/background_job.hpp"

#include <system_error>
#include <utility>

namespace sg {

bool BackgroundJob::start(std::function<void()> job) {
  join();
  try {
    thread_ = std::thread(job);
    return true;
  } catch (const std::system_error&) {
    // No threads here (or none left): the job is done in the caller's time instead.
  }
  job();
  return false;
}

}  // namespace sg
