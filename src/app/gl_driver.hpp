// Keeps the OpenGL driver that the window loaded in memory until the process ends.
#pragma once

namespace sg {

/// Marks every loaded DRI driver module as never to be unloaded. Closing the last context unloads
/// Mesa's driver, and whatever it left allocated (it keeps a few small blocks for the process's
/// life) then points into a module that is gone: the leak checker of the sanitizer build cannot
/// name it and so cannot match its suppression. Kept loaded, it is named and matched. Returns how
/// many modules were pinned. Call it once a GL context exists.
int keep_gl_driver_loaded();

}  // namespace sg
