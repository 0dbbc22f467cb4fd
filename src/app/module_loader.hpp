// Opening a module of the program (a shared object built beside it) on first use, so what only
// one command needs (the window, the local time endpoint) is not mapped by every run.
#pragma once

#include <string>

namespace sg {

/// Opens the module `file`, looked for next to the program first and then at `built_at` (where the
/// build put it; may be null), and returns the address of its symbol `symbol` (the caller gives it
/// its type). Null, with `error` saying why, when no module is found, it does not open or it lacks
/// the symbol. A module opened is never closed (its threads and driver memory stay with it to the
/// end).
void* open_module(const char* file, const char* built_at, const char* symbol, std::string& error);

}  // namespace sg
