#include "platform/data/json.hpp"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "platform/base/arena.hpp"
#include "platform/data/json_stream.hpp"

namespace sg {

namespace {

namespace od = simdjson::ondemand;

/// Deepest nesting a scene file may use; deeper files are certainly broken, and the reader recurses.
constexpr int kMaxDepth = 128;
/// Objects with more members than this check for repeated keys with a hash set, smaller ones by a scan.
constexpr size_t kLinearKeyCheck = 16;

/// Turns byte offsets into line and column. The text's line starts are found once, on the first
/// question (one pass over the text); offsets mostly arrive in increasing order while a file is
/// read, so each answer is a step or two along that list.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}
  void at(size_t offset, uint32_t& line, uint32_t& column) {
    if (!indexed_) index();
    if (offset > text_.size()) offset = text_.size();
    // breaks_[i] is the offset just past the i-th newline; line_ counts those at or before offset.
    if (line_ > 0 && breaks_[line_ - 1] > offset)  // out of order: look it up
      line_ = static_cast<size_t>(std::upper_bound(breaks_.begin(), breaks_.end(), offset) - breaks_.begin());
    while (line_ < breaks_.size() && breaks_[line_] <= offset) ++line_;
    line = static_cast<uint32_t>(line_ + 1);
    column = static_cast<uint32_t>(offset - (line_ ? breaks_[line_ - 1] : 0) + 1);
  }

 private:
  void index() {
    indexed_ = true;
    const char* base = text_.data();
    for (size_t pos = 0; pos < text_.size();) {
      const void* nl = std::memchr(base + pos, '\n', text_.size() - pos);
      if (!nl) break;
      pos = static_cast<size_t>(static_cast<const char*>(nl) - base) + 1;
      breaks_.push_back(pos);
    }
  }
  std::string_view text_;
  std::vector<size_t> breaks_;
  size_t line_ = 0;
  bool indexed_ = false;
};

/// A small strict JSON scanner that finds where a text stops being valid JSON. It only runs after
/// the fast parser refused a text, to say where and why.
class SyntaxLocator {
 public:
  explicit SyntaxLocator(std::string_view t) : t_(t) {}
  /// True when the text is valid JSON; otherwise `where` and `what` describe the first fault.
  bool check(size_t& where, std::string& what) {
    if (t_.starts_with("\xEF\xBB\xBF"))
      return fail("the file starts with a byte-order mark: save it as UTF-8 without one"),
             report(where, what);
    ws();
    if (i_ >= t_.size()) return fail("the file is empty: expected a JSON object"), report(where, what);
    if (!value(0)) return report(where, what);
    ws();
    if (i_ < t_.size())
      return fail("unexpected text after the end of the top-level value"), report(where, what);
    return true;
  }

 private:
  bool report(size_t& where, std::string& what) {
    where = at_;
    what = msg_;
    return false;
  }
  bool fail(const char* m) {
    at_ = i_;
    msg_ = m;
    return false;
  }
  void ws() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }
  bool literal(std::string_view word) {
    if (t_.substr(i_, word.size()) != word)
      return fail("unknown word: expected a value (string, number, object, list, true, false or null)");
    i_ += word.size();
    return true;
  }
  bool value(int depth) {
    if (depth > kMaxDepth) return fail("nesting is too deep");
    ws();
    if (i_ >= t_.size()) return fail("unexpected end of file: expected a value");
    char c = t_[i_];
    if (c == '{') return object(depth);
    if (c == '[') return list(depth);
    if (c == '"') return string();
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    if (c == 't') return literal("true");
    if (c == 'f') return literal("false");
    if (c == 'n') return literal("null");
    return fail("unexpected character: expected a value (string, number, object, list, true, false or null)");
  }
  bool object(int depth) {
    ++i_;
    ws();
    if (i_ < t_.size() && t_[i_] == '}') return ++i_, true;
    for (;;) {
      ws();
      if (i_ >= t_.size()) return fail("unexpected end of file: expected a key in quotes or '}'");
      if (t_[i_] != '"')
        return fail(t_[i_] == '}' ? "trailing comma before '}'" : "expected a key in quotes");
      if (!string()) return false;
      ws();
      if (i_ >= t_.size() || t_[i_] != ':') return fail("expected ':' after the key");
      ++i_;
      if (!value(depth + 1)) return false;
      ws();
      if (i_ >= t_.size()) return fail("unexpected end of file: expected ',' or '}'");
      if (t_[i_] == '}') return ++i_, true;
      if (t_[i_] != ',') return fail("expected ',' or '}' after a member");
      ++i_;
    }
  }
  bool list(int depth) {
    ++i_;
    ws();
    if (i_ < t_.size() && t_[i_] == ']') return ++i_, true;
    for (;;) {
      ws();
      if (i_ < t_.size() && t_[i_] == ']') return fail("trailing comma before ']'");
      if (!value(depth + 1)) return false;
      ws();
      if (i_ >= t_.size()) return fail("unexpected end of file: expected ',' or ']'");
      if (t_[i_] == ']') return ++i_, true;
      if (t_[i_] != ',') return fail("expected ',' or ']' after a list item");
      ++i_;
    }
  }
  bool string() {
    size_t start = i_++;
    while (i_ < t_.size()) {
      unsigned char c = static_cast<unsigned char>(t_[i_]);
      if (c == '"') return ++i_, true;
      if (c == '\n') {
        i_ = start;  // the opening quote is where the fix goes
        return fail("string not closed on its line (missing closing quote?)");
      }
      if (c < 0x20) return fail("control character inside a string (write it as an escape like \\n)");
      if (c == '\\') {
        ++i_;
        if (i_ >= t_.size()) break;
        char e = t_[i_];
        if (e == 'u') {
          const size_t escape = i_ - 1;
          unsigned unit = 0;
          if (!hex4(unit)) return fail("bad \\u escape: expected four hex digits");
          if (unit >= 0xD800 && unit <= 0xDFFF) {
            // UTF-16 surrogates: a high one (D800-DBFF) followed by the escape of a low one (DC00-DFFF).
            unsigned low = 0;
            const bool paired = unit <= 0xDBFF && t_.substr(i_, 2) == "\\u" && (i_ += 1, hex4(low)) &&
                                low >= 0xDC00 && low <= 0xDFFF;
            if (!paired) {
              i_ = escape;
              return fail("bad \\u escape: a lone UTF-16 surrogate (\\uD800-\\uDFFF come in high-low pairs)");
            }
          }
          continue;
        }
        if (!std::strchr("\"\\/bfnrt", e) || e == 0) return fail("unknown escape in a string");
        ++i_;
        continue;
      }
      if (c >= 0x80) {
        int n = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (n < 0 || (c & 0xFE) == 0xC0) return fail("invalid UTF-8 in a string");
        for (int k = 1; k <= n; ++k)
          if (i_ + static_cast<size_t>(k) >= t_.size() ||
              (static_cast<unsigned char>(t_[i_ + static_cast<size_t>(k)]) & 0xC0) != 0x80)
            return fail("invalid UTF-8 in a string");
        i_ += static_cast<size_t>(n) + 1;
        continue;
      }
      ++i_;
    }
    i_ = start;
    return fail("unterminated string (missing closing quote)");
  }
  /// Reads the four hex digits after the 'u' at i_ into `unit`, leaving i_ past them.
  bool hex4(unsigned& unit) {
    unit = 0;
    for (size_t k = 1; k <= 4; ++k) {
      if (i_ + k >= t_.size()) return false;
      const char h = t_[i_ + k];
      if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
      unit = unit * 16 + static_cast<unsigned>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
    }
    i_ += 5;
    return true;
  }
  bool number() {
    const size_t start = i_;
    if (!number_syntax()) return false;
    // A double holds it, or the number is out of range (a tiny one just reads as 0).
    const std::string token(t_.substr(start, i_ - start));
    if (std::isinf(std::strtod(token.c_str(), nullptr))) {
      i_ = start;
      return fail("number out of range (a number's size is at most about 1.8e308)");
    }
    return true;
  }
  bool number_syntax() {
    auto digit = [&] { return i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9'; };
    if (t_[i_] == '-') ++i_;
    if (!digit()) return fail("bad number: expected a digit");
    if (t_[i_] == '0' && i_ + 1 < t_.size() && t_[i_ + 1] >= '0' && t_[i_ + 1] <= '9')
      return fail("bad number: leading zero");
    while (digit()) ++i_;
    if (i_ < t_.size() && t_[i_] == '.') {
      ++i_;
      if (!digit()) return fail("bad number: expected a digit after '.'");
      while (digit()) ++i_;
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      ++i_;
      if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
      if (!digit()) return fail("bad number: expected a digit in the exponent");
      while (digit()) ++i_;
    }
    return true;
  }

  std::string_view t_;
  size_t i_ = 0, at_ = 0;
  std::string msg_;
};

/// A number and whether it was written without fraction or exponent.
simdjson::error_code read_number(od::value& v, double& number, bool& integral) {
  // The token runs on to the next structural character: look only at the number's own characters.
  integral = true;
  for (char c : v.raw_json_token()) {
    if (c == '.' || c == 'e' || c == 'E') {
      integral = false;
      break;
    }
    if (!((c >= '0' && c <= '9') || c == '-' || c == '+')) break;
  }
  return v.get_double().get(number);
}

class TreeReader {
 public:
  TreeReader(std::string_view text, const std::string* file) : text_(text), lines_(text), file_(file) {}

  /// Reads one value (and everything under it) into `out`; false on any error (`error_` says which).
  bool read(od::value v, Value& out, int depth) {
    const char* p = nullptr;
    if (v.current_location().get(p)) return fault(simdjson::TAPE_ERROR);
    locate(p, out.loc);
    if (depth > kMaxDepth) return fault_at(p, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    od::json_type type;
    if (auto e = v.type().get(type)) return fault(e);
    switch (type) {
      case od::json_type::object: {
        out.kind = Value::Kind::Map;
        od::object obj;
        if (auto e = v.get_object().get(obj)) return fault(e);
        for (auto field : obj) {
          od::field f;
          if (auto e = std::move(field).get(f)) return fault(e);
          std::string_view key;
          if (auto e = f.unescaped_key().get(key)) return fault(e);
          out.members.emplace_back(std::string(key), Value());
          if (!read(f.value(), out.members.back().second, depth + 1)) return false;
        }
        return unique_keys(out);
      }
      case od::json_type::array: {
        out.kind = Value::Kind::List;
        od::array arr;
        if (auto e = v.get_array().get(arr)) return fault(e);
        for (auto item : arr) {
          od::value iv;
          if (auto e = std::move(item).get(iv)) return fault(e);
          out.items.emplace_back();
          if (!read(iv, out.items.back(), depth + 1)) return false;
        }
        return true;
      }
      case od::json_type::number: {
        out.kind = Value::Kind::Number;
        if (auto e = read_number(v, out.number, out.integral)) return fault(e, p);
        return true;
      }
      case od::json_type::string: {
        out.kind = Value::Kind::String;
        std::string_view s;
        if (auto e = v.get_string().get(s)) return fault(e, p);
        out.text.assign(s);
        return true;
      }
      case od::json_type::boolean:
        out.kind = Value::Kind::Bool;
        if (auto e = v.get_bool().get(out.boolean)) return fault(e);
        return true;
      case od::json_type::null: {
        bool is_null = false;
        if (auto e = v.is_null().get(is_null)) return fault(e);
        if (!is_null) return fault(simdjson::N_ATOM_ERROR);
        return true;
      }
    }
    return fault(simdjson::INCORRECT_TYPE);
  }

  void locate(const char* p, SourceLoc& loc) {
    loc.file = file_;
    lines_.at(static_cast<size_t>(p - text_.data()), loc.line, loc.column);
  }
  std::string where(size_t offset) {
    SourceLoc loc;
    locate(text_.data() + offset, loc);
    return loc.str();
  }

  bool failed_syntax = false;  // the fault is in the JSON text (let the locator say where)
  std::string error_;
  const char* fault_at_ = nullptr;  // the value the parser refused, when it is known

 private:
  bool fault(simdjson::error_code e, const char* at = nullptr) {
    failed_syntax = true;
    error_ = simdjson::error_message(e);
    fault_at_ = at;
    return false;
  }
  bool fault_at(const char* p, const std::string& what) {
    SourceLoc loc;
    locate(p, loc);
    error_ = loc.str() + ": " + what;
    return false;
  }
  bool unique_keys(const Value& map) {
    auto& m = map.members;
    auto duplicate = [&](size_t j) {
      for (size_t i = 0; i < j; ++i)
        if (m[i].first == m[j].first) {
          error_ = m[j].second.loc.str() + ": the key \"" + m[j].first +
                   "\" appears twice in one object (first at line " + std::to_string(m[i].second.loc.line) +
                   ")";
          return true;
        }
      return false;
    };
    if (m.size() <= kLinearKeyCheck) {
      for (size_t j = 1; j < m.size(); ++j)
        if (duplicate(j)) return false;
      return true;
    }
    std::unordered_set<std::string_view> seen;
    for (size_t j = 0; j < m.size(); ++j)
      if (!seen.insert(m[j].first).second) return !duplicate(j);
    return true;
  }

  std::string_view text_;
  LineCounter lines_;
  const std::string* file_;
};

/// The first fault of `text`, found by the locator; when it finds none, the parser's own message at
/// `fallback_at` (an offset into the text, 0 when the parser did not say where).
std::string syntax_error(std::string_view text, TreeReader& reader, const std::string& fallback,
                         size_t fallback_at = 0) {
  size_t at = 0;
  std::string what;
  if (!SyntaxLocator(text).check(at, what)) return reader.where(at) + ": bad JSON: " + what;
  return reader.where(fallback_at) + ": bad JSON: " + fallback;
}

/// A parser and room for a padded copy of a text, borrowed for one read (see Borrowed): their
/// buffers grow to the largest text read and are then allocated once rather than for every file.
struct ParserSlot {
  od::parser parser;
  std::string copy;
  bool keep() const { return parser.capacity() <= kKeptBufferBytes && copy.capacity() <= kKeptBufferBytes; }
  /// `text` copied with the parser's padding (zeroed) past its end; valid until the next copy.
  simdjson::padded_string_view padded_copy(std::string_view text) {
    copy.assign(text);
    copy.append(simdjson::SIMDJSON_PADDING, '\0');
    return simdjson::padded_string_view(copy.data(), text.size(), copy.size());
  }
};
using PooledParser = Borrowed<ParserSlot>;

}  // namespace

std::optional<Value> parse_json(std::string_view text, const std::string& file_name, std::string& error) {
  const std::string* file = intern_file_name(file_name);
  TreeReader reader(text, file);
  PooledParser parser;
  simdjson::padded_string_view padded = parser->padded_copy(text);
  od::document doc;
  if (auto e = parser->parser.iterate(padded).get(doc)) {
    error = syntax_error(text, reader, simdjson::error_message(e));
    return std::nullopt;
  }
  // The reader's offsets refer to the padded copy; it holds the same bytes.
  TreeReader tree(std::string_view(padded.data(), text.size()), file);
  Value root;
  od::value top;
  bool ok = !doc.get_value().get(top) && tree.read(top, root, 0);
  const char* rest = nullptr;
  if (ok && doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) {
    ok = false;
    tree.failed_syntax = true;
    tree.error_ = "unexpected text after the end of the top-level value";
  }
  if (!ok) {
    const size_t at = tree.fault_at_ ? static_cast<size_t>(tree.fault_at_ - padded.data()) : 0;
    error =
        tree.failed_syntax || tree.error_.empty() ? syntax_error(text, reader, tree.error_, at) : tree.error_;
    return std::nullopt;
  }
  if (!root.is_map() && !root.is_list()) {
    error = root.loc.str() + ": expected a JSON object at the top of the file";
    return std::nullopt;
  }
  return root;
}

// ----- Streaming

struct JsonStream::Impl {
  PooledParser parser;
  simdjson::padded_string_view input;  // the text itself when it has the padding, else a copy
  od::document doc;
  TreeReader tree;
  Impl(std::string_view text, const std::string* file, size_t capacity)
      : input(capacity >= text.size() + simdjson::SIMDJSON_PADDING
                  ? simdjson::padded_string_view(text, capacity)
                  : parser->padded_copy(text)),
        tree(std::string_view(input.data(), text.size()), file) {}
};

JsonStream::JsonStream(std::string_view text, const std::string& file_name, size_t capacity)
    : impl_(std::make_unique<Impl>(text, intern_file_name(file_name), capacity)) {}
JsonStream::~JsonStream() = default;

bool JsonStream::start(od::value& top) {
  return !impl_->parser->parser.iterate(impl_->input).get(impl_->doc) && !impl_->doc.get_value().get(top);
}

bool JsonStream::read(od::value v, Value& out, int depth) { return impl_->tree.read(v, out, depth); }

bool JsonStream::number(od::value& v, double& out, bool& integral) { return !read_number(v, out, integral); }

bool JsonStream::locate(od::value& v, SourceLoc& loc) {
  const char* p = nullptr;
  if (v.current_location().get(p)) return false;
  impl_->tree.locate(p, loc);
  return true;
}

bool JsonStream::at_end() {
  const char* rest = nullptr;
  return impl_->doc.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
}

// ----- Writing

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
