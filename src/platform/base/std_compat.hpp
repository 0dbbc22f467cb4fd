// What the standard library of the browser build (emscripten's libc++ 13) lacks of C++20 and the
// game uses, supplied under the standard names so that no other file knows: coroutines (only under
// std::experimental there), std::bit_cast, and std::to_chars / std::from_chars of floats. On a
// library that has them this header only includes them. The browser build includes it ahead of
// every file; the routines include it for <coroutine>, which that library does not have.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::noop_coroutine_promise;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define SG_STD_COMPAT_LIBCPP13 1
#include <bit>
#include <charconv>
#include <system_error>
#include <type_traits>

namespace sg::std_compat {
/// Laid out as `format` says (0: the shortest of fixed and scientific); `precision` < 0 gives the
/// shortest digits that read back.
std::to_chars_result format(char* first, char* last, double value, bool as_float, int format, int precision);
std::from_chars_result parse(const char* first, const char* last, double& value, bool as_float);
}  // namespace sg::std_compat

namespace std {
#ifndef __cpp_lib_bit_cast
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
#endif
/// The shortest text that reads back as `value`, fixed or scientific, whichever is shorter.
inline to_chars_result to_chars(char* first, char* last, double value) {
  return sg::std_compat::format(first, last, value, false, 0, -1);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
  return sg::std_compat::format(first, last, value, true, 0, -1);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format f) {
  return sg::std_compat::format(first, last, value, false, static_cast<int>(f), -1);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format f) {
  return sg::std_compat::format(first, last, value, true, static_cast<int>(f), -1);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format f, int precision) {
  return sg::std_compat::format(first, last, value, false, static_cast<int>(f),
                                precision < 0 ? 6 : precision);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format f, int precision) {
  return sg::std_compat::format(first, last, value, true, static_cast<int>(f), precision < 0 ? 6 : precision);
}
/// The general format: an optional '-', digits with an optional point and exponent, inf, nan.
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  return sg::std_compat::parse(first, last, value, false);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  double d = 0;
  from_chars_result r = sg::std_compat::parse(first, last, d, true);
  if (r.ec == errc()) value = static_cast<float>(d);
  return r;
}
}  // namespace std
#endif
