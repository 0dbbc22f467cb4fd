// The window's frame loop: a plain loop on the desktop; in the browser the page's animation frames
// (app/web/web_frame_loop.cpp).
#pragma once

#include <functional>

namespace sg {

/// Calls `frame` until it returns false. In the browser each call is one animation frame, and the
/// call never returns: the program ends when `frame` says so.
void run_frame_loop(std::function<bool()> frame);
/// Whether the host paces the frames (the browser's animation frame): the loop then never waits.
bool host_paces_frames();

}  // namespace sg
