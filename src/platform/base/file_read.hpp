// Reading a whole file of the game's data (scenes, templates, the manifest, timelines, assets).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace sg {

/// The most bytes a data file may hold; a larger one is refused rather than read until memory runs
/// out (a link to an endless file, a file that keeps growing).
constexpr size_t kMaxDataFileBytes = size_t{256} << 20;

/// Reads the regular file `file` whole into `out`, with `spare` zero bytes kept past its end in the
/// string's room (a parser reads ahead). Only regular files are read (a folder, pipe, device or
/// socket is refused, so a pipe in a file's place never blocks), of at most `limit` bytes. False with
/// `error` ("FILE: what is wrong") when it cannot be read; `out` is then unspecified.
bool read_regular_file(const std::filesystem::path& file, std::string& out, std::string& error,
                       size_t spare = 0, size_t limit = kMaxDataFileBytes);

}  // namespace sg
