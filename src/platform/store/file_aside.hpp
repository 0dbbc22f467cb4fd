// Keeping a damaged SQLite file aside: it and its companion files are renamed to a fresh name
// beside it, never deleted, so whatever they held can still be read by hand.
#pragma once

#include <optional>
#include <string>

namespace sg {

/// Renames `path` and its "-wal", "-shm" and "-journal" files to "<path>.damaged-<date-time>" (made
/// unique); on any failure puts back what was moved and returns nullopt with `why` set.
std::optional<std::string> move_aside(const std::string& path, std::string& why);

}  // namespace sg
