// The browser's frame loop: one frame per animation frame. Nothing may block the page's thread, so
// the call that starts the loop hands the browser its turn by unwinding to it. What the caller's
// frames hold (the window, the run's report) must outlive that: every frame runs with the stack
// pointer below those frames, which stay as they were, untouched, while the loop runs.
#include <emscripten.h>
#include <emscripten/stack.h>

#include <memory>

#include "app/frame_loop.hpp"

// The formatter would split JavaScript's operators: it keeps off the JavaScript.
// clang-format off
EM_JS(void, sg_web_frames, (uintptr_t frame, uintptr_t arg, uintptr_t below), {
  function step() {
    const saved = stackSave();
    stackRestore(below);
    let more = false;
    try {
      more = getWasmTableEntry(frame)(arg) != 0;
    } finally {
      stackRestore(saved);
    }
    if (more) requestAnimationFrame(step);
  }
  requestAnimationFrame(step);
  throw 'unwind';
});
// clang-format on

namespace sg {

namespace {

int one_frame(void* arg) { return (*static_cast<std::function<bool()>*>(arg))() ? 1 : 0; }

}  // namespace

void run_frame_loop(std::function<bool()> frame) {
  static std::unique_ptr<std::function<bool()>> kept;
  kept = std::make_unique<std::function<bool()>>(std::move(frame));
  // A margin below this call's own frame, which is given up with it.
  const uintptr_t below = (emscripten_stack_get_current() - 4096) & ~uintptr_t{15};
  sg_web_frames(reinterpret_cast<uintptr_t>(&one_frame), reinterpret_cast<uintptr_t>(kept.get()),
                below);  // unwinds to the browser: does not return
}

bool host_paces_frames() { return true; }

}  // namespace sg
