// Keeps the OpenGL driver that the window loaded, and what it loaded, in memory until the process ends.
#pragma once

namespace sg {

/// Marks every module loaded so far (the DRI driver and the libraries it brought in among them) as
/// never to be unloaded. Closing the last context unloads Mesa's driver and its helpers, and what
/// they left allocated (a few small blocks kept for the process's life) then points into a module
/// that is gone: the leak checker of the sanitizer build can neither name it nor see the block still
/// held, and so cannot match a suppression. Kept loaded, the blocks stay reachable or are named and
/// matched. Returns how many modules were pinned. Call it once a GL context exists.
int keep_gl_driver_loaded();

}  // namespace sg
