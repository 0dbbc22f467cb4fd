/*
 * Calls the frame function back to back until it returns false.
 */
#include "app/frame_loop.hpp"

namespace sg {

void run_frame_loop(std::function<bool()> frame) {
  while (frame()) {
  }
}

bool host_paces_frames() { return false; }

}  // namespace sg
