#include "platform/base/std_compat.hpp"

#ifdef SG_STD_COMPAT_LIBCPP13
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace sg::std_compat {

namespace {

std::to_chars_result put(char* first, char* last, const std::string& text) {
  if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
  for (char c : text) *first++ = c;
  return {first, std::errc()};
}

}  // namespace

std::to_chars_result format(char* first, char* last, double value, bool as_float, int format, int precision) {
  const auto fixed_f = static_cast<int>(std::chars_format::fixed);
  const auto sci_f = static_cast<int>(std::chars_format::scientific);
  const auto hex_f = static_cast<int>(std::chars_format::hex);
  const auto general_f = static_cast<int>(std::chars_format::general);
  if (precision >= 0) {
    // With a precision the standard's text is printf's, and fmt's is the same.
    const char* pattern = format == fixed_f ? "{:.{}f}"
                          : format == sci_f ? "{:.{}e}"
                          : format == hex_f ? "{:.{}a}"
                                            : "{:.{}g}";
    return put(first, last, fmt::format(fmt::runtime(pattern), value, precision));
  }
  // fmt gives the shortest digits that read back; they are laid out here as the standard's
  // to_chars does: fixed, scientific, or (plain) whichever is shorter, fixed on a tie.
  std::string text = as_float ? fmt::format("{}", static_cast<float>(value)) : fmt::format("{}", value);
  if (!std::isfinite(value)) return put(first, last, text);  // inf, -inf and nan alike
  std::string sign, digits;
  size_t i = 0;
  if (text[i] == '-') sign = text[i++];
  int point = -1, exponent = 0;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.')
      point = static_cast<int>(digits.size());
    else
      digits += text[i];
  }
  if (i < text.size()) exponent = std::atoi(text.c_str() + i + 1);
  if (point < 0) point = static_cast<int>(digits.size());
  // The value is 0.d1d2... x 10^e10, with d1 not zero.
  size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) digits = "0", lead = 0, point = 1, exponent = 0;
  int e10 = point - static_cast<int>(lead) + exponent;
  digits = digits.substr(lead);
  digits.erase(std::max<size_t>(1, digits.find_last_not_of('0') + 1));
  if (digits == "0") e10 = 1;
  const int n = static_cast<int>(digits.size());
  std::string fixed;
  if (e10 <= 0)
    fixed = "0." + std::string(static_cast<size_t>(-e10), '0') + digits;
  else if (e10 >= n)
    fixed = digits + std::string(static_cast<size_t>(e10 - n), '0');
  else
    fixed = digits.substr(0, static_cast<size_t>(e10)) + "." + digits.substr(static_cast<size_t>(e10));
  std::string sci = digits.substr(0, 1) + (n > 1 ? "." + digits.substr(1) : "") + "e";
  const int se = digits == "0" ? 0 : e10 - 1;
  sci += se < 0 ? "-" : "+";
  std::string ed = std::to_string(se < 0 ? -se : se);
  if (ed.size() < 2) ed = "0" + ed;
  sci += ed;
  if (format == fixed_f) return put(first, last, sign + fixed);
  if (format == sci_f) return put(first, last, sign + sci);
  if (format == hex_f) return put(first, last, fmt::format("{:a}", value));
  if (format == general_f) {
    // %g's rule, with the shortest digits: scientific when the exponent is below -4 or not below
    // the number of digits.
    const int x = se;
    return put(first, last, sign + ((x < -4 || x >= std::max(n, 1)) ? sci : fixed));
  }
  return put(first, last, sign + (sci.size() < fixed.size() ? sci : fixed));
}

std::from_chars_result parse(const char* first, const char* last, double& value, bool as_float) {
  // The longest prefix that the general format accepts, copied so that strtod sees nothing more
  // (no leading space or '+', no hexadecimal).
  const char* p = first;
  if (p < last && *p == '-') ++p;
  auto letters = [&](const char* word) {
    const char* q = p;
    for (; *word; ++word, ++q)
      if (q >= last || (*q | 0x20) != *word) return static_cast<const char*>(nullptr);
    return q;
  };
  const char* end = nullptr;
  if (const char* q = letters("infinity"))
    end = q;
  else if (const char* q2 = letters("inf"))
    end = q2;
  else if (const char* q3 = letters("nan"))
    end = q3;
  else {
    const char* q = p;
    bool any = false;
    while (q < last && *q >= '0' && *q <= '9') ++q, any = true;
    if (q < last && *q == '.') {
      ++q;
      while (q < last && *q >= '0' && *q <= '9') ++q, any = true;
    }
    if (!any) return {first, std::errc::invalid_argument};
    end = q;
    if (q < last && (*q == 'e' || *q == 'E')) {
      const char* r = q + 1;
      if (r < last && (*r == '+' || *r == '-')) ++r;
      const char* digits = r;
      while (r < last && *r >= '0' && *r <= '9') ++r;
      if (r > digits) end = r;
    }
  }
  std::string text(first, end);
  errno = 0;
  double d =
      as_float ? static_cast<double>(std::strtof(text.c_str(), nullptr)) : std::strtod(text.c_str(), nullptr);
  if (errno == ERANGE && (std::isinf(d) || d == 0)) return {end, std::errc::result_out_of_range};
  value = d;
  return {end, std::errc()};
}

}  // namespace sg::std_compat
#endif
