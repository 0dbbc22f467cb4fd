// `serve-clock` opens the time endpoint's module (see clock_server.hpp) when it is run.
#include <ostream>
#include <string>

#include "app/clock_server.hpp"
#include "app/module_loader.hpp"

namespace sg {

int serve_clock(const ClockServeOptions& o, std::ostream& out, std::ostream& err) {
#ifdef SG_CLOCK_SERVER_MODULE
  const char* built_at = SG_CLOCK_SERVER_MODULE;
#else
  const char* built_at = nullptr;
#endif
  std::string error;
  // Null means no module could be used, and then the text left in error is what the message below
  // prints.
  void* found = open_module(kClockServerModuleFile, built_at, kClockServerEntrySymbol, error);
  using EntryFn = const ClockServerEntry* (*)();
  const ClockServerEntry* entry = found ? reinterpret_cast<EntryFn>(found)() : nullptr;
  // A module that opened but returns no entry, or one of another version, replaces the loader's
  // text with its own reason.
  if (found && (!entry || entry->version != kClockServerEntryVersion))
    error = std::string(kClockServerModuleFile) + " is not this build's time endpoint";
  // The version is compared before serve is called through the table, so a mismatched module ends
  // in exit code 2.
  if (!entry || entry->version != kClockServerEntryVersion) {
    err << "error: the time endpoint cannot start: " << error << '\n';
    return 2;
  }
  return entry->serve(o, out, err);
}

}  // namespace sg
