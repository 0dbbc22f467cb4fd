// What every reader's fuzzing program shares: the input as text, and the reader's own promise that
// a refused text always says why and an accepted one never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace sg::fuzz {

inline std::string_view text_of(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// Stops the run (the fuzzer keeps the input) when a reader's verdict and its errors disagree.
inline void expect_verdict(bool accepted, bool has_errors) {
  if (accepted == has_errors) std::abort();
}

}  // namespace sg::fuzz
