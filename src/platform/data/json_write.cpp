#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/data/json.hpp"

namespace sg {

namespace {

void write_number(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += std::isnan(d) ? "\"nan\"" : (d > 0 ? "\"inf\"" : "\"-inf\"");
    return;
  }
  if (d == 0) d = 0;  // no "-0": it reads like a difference where there is none
  char buf[64];
  std::to_chars_result r;
  float f = static_cast<float>(d);
  if (static_cast<double>(f) == d)
    r = std::to_chars(buf, buf + sizeof buf, f);  // most values came from floats: print them as such
  else
    r = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, r.ptr);
}

/// The length of the well-formed UTF-8 character at the start of `s` (2 to 4 bytes, its first byte
/// at least 0x80), or 0 when it is not one (a stray byte, a cut or overlong sequence, a surrogate).
size_t utf8_length(std::string_view s) {
  auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
  const unsigned c = byte(0);
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  const unsigned c1 = byte(1);
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) ||
      (c == 0xF4 && c1 >= 0x90))
    return 0;  // overlong, a UTF-16 surrogate, or past U+10FFFF
  return n;
}

void write_string(std::string& out, std::string_view s) {
  out += '"';
  for (size_t at = 0; at < s.size(); ++at) {
    const char ch = s[at];
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      // JSON text is UTF-8: a byte that is not part of a character (a store string may hold any
      // bytes) is written as the character of the same number, U+0080..U+00FF.
      if (size_t n = utf8_length(s.substr(at))) {
        out.append(s.substr(at, n));
        at += n - 1;
      } else {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        out += buf;
      }
      continue;
    }
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

bool is_flat(const Value& v) {
  for (const Value& i : v.items)
    if (i.is_list() || i.is_map()) return false;
  return true;
}

void write_value(std::string& out, const Value& v, int indent, int level) {
  auto newline = [&](int lv) {
    if (indent < 0) return;
    out += '\n';
    out.append(static_cast<size_t>(indent * lv), ' ');
  };
  switch (v.kind) {
    case Value::Kind::Null:
      out += "null";
      return;
    case Value::Kind::Bool:
      out += v.boolean ? "true" : "false";
      return;
    case Value::Kind::Number:
      write_number(out, v.number);
      return;
    case Value::Kind::String:
      write_string(out, v.text);
      return;
    case Value::Kind::List: {
      // Short lists of plain values (vectors, colours) stay on one line.
      bool flat = is_flat(v) && v.items.size() <= 4;
      out += '[';
      for (size_t i = 0; i < v.items.size(); ++i) {
        if (i) out += flat ? ", " : ",";
        if (!flat) newline(level + 1);
        write_value(out, v.items[i], indent, level + 1);
      }
      if (!flat && !v.items.empty()) newline(level);
      out += ']';
      return;
    }
    case Value::Kind::Map: {
      out += '{';
      for (size_t i = 0; i < v.members.size(); ++i) {
        if (i) out += ',';
        newline(level + 1);
        write_string(out, v.members[i].first);
        out += indent < 0 ? ":" : ": ";
        write_value(out, v.members[i].second, indent, level + 1);
      }
      if (!v.members.empty()) newline(level);
      out += '}';
      return;
    }
  }
}

}  // namespace

std::string write_json(const Value& v, int indent) {
  std::string out;
  write_value(out, v, indent, 0);
  if (indent >= 0) out += '\n';
  return out;
}

}  // namespace sg
