#include "platform/base/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sg {

namespace {

std::string mib(size_t bytes) {
  return bytes % (size_t{1} << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                        : std::to_string(bytes) + " bytes";
}

/// Closes a descriptor on every way out.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool read_regular_file(const std::filesystem::path& file, std::string& out, std::string& error, size_t spare,
                       size_t limit) {
  const std::string name = file.string();
  // Non-blocking, so opening a pipe returns at once (its type is then refused below); reads of a
  // regular file are not affected.
  Fd f{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (f.fd < 0) {
    error = name + ": cannot read the file (" + std::strerror(errno) + ")";
    return false;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) {
    error = name + ": cannot read the file (" + std::strerror(errno) + ")";
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = name + ": is a folder, not a file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = name + ": is not a regular file (a pipe, device or socket); only regular files are read";
    return false;
  }
  auto too_large = [&] {
    error = name + ": is larger than " + mib(limit) + ", the most a data file may hold";
    return false;
  };
  if (static_cast<uintmax_t>(st.st_size) > limit) return too_large();
  // The size on disk is a guess (the file may change while it is read): one byte more is asked
  // for, so a file of that size is read in one go and its end is seen.
  constexpr size_t kChunk = 64 * 1024;  // bytes asked for at a time past the guess
  size_t room = static_cast<size_t>(st.st_size) + 1;
  size_t size = 0;
  out.clear();
  for (;;) {
    out.resize(size + room + spare);
    ssize_t got = ::read(f.fd, out.data() + size, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = name + ": cannot read the file (" + std::strerror(errno) + ")";
      return false;
    }
    if (got == 0) break;
    size += static_cast<size_t>(got);
    if (size > limit) return too_large();
    if (static_cast<size_t>(got) == room)
      room = std::min(std::max(kChunk, size), limit + 1 - size);
    else
      room -= static_cast<size_t>(got);
  }
  // Keeps the room (zeroed: resize fills, and what read wrote past `size` is nothing) past the end.
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(size), out.end(), '\0');
  out.resize(size);
  return true;
}

}  // namespace sg
