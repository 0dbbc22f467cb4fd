// Judging and keeping aside a damaged SQLite file: it is judged without being changed, and it and its
// companion files are renamed to a fresh name beside it, never deleted, so whatever they held can
// still be read by hand.
#pragma once

#include <functional>
#include <optional>
#include <string>

struct sqlite3;

namespace sg {

/// What a check makes of a connection to a file: why the file is damaged, or nullopt when it is sound
/// or could not be read far enough to tell.
using SqliteFileCheck = std::function<std::optional<std::string>(sqlite3*)>;

/// Judges the file at `path` by `check` without changing a byte of it or its companions: the file is
/// read through a connection that cannot write, and a file with a hot rollback journal (which only a
/// writer may roll back) is judged on a copy of the two in a temporary folder, where the rollback runs.
/// Returns why the file is damaged, or nullopt when it is sound or cannot be judged so (missing, out of
/// reach, no room for a copy): a writable open must then check it again. Empty -wal and -shm files
/// that reading made beside a damaged file are removed, so it goes aside with the companions it had.
/// A judging read waits up to `busy_ms` for another connection holding the file's lock.
std::optional<std::string> find_damage(const std::string& path, const SqliteFileCheck& check,
                                       int busy_ms = 500);

/// Renames `path` and its "-wal", "-shm" and "-journal" files to "<path>.damaged-<date-time>" (made
/// unique); on any failure puts back what was moved and returns nullopt with `why` set.
std::optional<std::string> move_aside(const std::string& path, std::string& why);

}  // namespace sg
