/*
 * Parses JSON text into a Value tree with simdjson's on-demand parser, and scans a refused text
 * again to word the error. parse_json lets a TreeReader build the tree from a padded copy, then
 * checks that nothing follows the top-level value. A syntax failure goes to syntax_error, which
 * runs SyntaxLocator over the original text and puts the position before its message.
 * SyntaxLocator is a recursive descent over one shared position, i_: a rule moves it past what it
 * accepts, or records the fault and returns false up the chain.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/data/json.hpp"
#include "platform/data/json_tree_reader.hpp"

namespace sg {

namespace {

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
  // The fault is recorded at the current i_, so a rule that wants to point elsewhere moves i_ back
  // first.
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
    // Bounds the recursion through object and list, which would otherwise use stack for each
    // bracket in the text. The top value has depth 0, and depth kMaxDepth itself is still
    // accepted.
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
      // The empty object has already returned above, so a '}' found here can only follow a comma,
      // as in {"a":1,}.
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
            // The first hex4 left i_ just past its digits; adding 1 steps over the backslash to
            // the 'u', where hex4 has to start. D83D followed by DE00 passes: the first is at most
            // DBFF, the second lies in DC00-DFFF. A low surrogate in first place fails the first
            // test.
            const bool paired = unit <= 0xDBFF && t_.substr(i_, 2) == "\\u" && (i_ += 1, hex4(low)) &&
                                low >= 0xDC00 && low <= 0xDFFF;
            if (!paired) {
              i_ = escape;
              return fail("bad \\u escape: a lone UTF-16 surrogate (\\uD800-\\uDFFF come in high-low pairs)");
            }
          }
          continue;
        }
        // std::strchr also matches the terminating zero of its list, so a zero byte after the
        // backslash needs its own test.
        if (!std::strchr("\"\\/bfnrt", e) || e == 0) return fail("unknown escape in a string");
        ++i_;
        continue;
      }
      if (c >= 0x80) {
        // The lead byte gives the number of continuation bytes: C3 masked with E0 is C0, so n is 1
        // and i_ later moves by 2. A stray continuation byte such as A9 gets -1. C0 and C1 are
        // refused because they could only spell ASCII in two bytes.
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
      // Here h is known to be a hex digit, so anything above '9' is a letter, and bit 0x20 makes
      // it lower case. The digits 00E9 end with 14 * 16 + 9 = 233.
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
    // std::strtod needs a terminated string, hence the copied token. It returns infinity on
    // overflow, so 1e999 is refused at its first character, while 1e-999 passes.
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
    // A zero must be the only digit before the fraction or exponent: 0.5 and -0 pass, 01 and -01
    // do not.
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

/// The first fault of `text`, found by the locator; when it finds none, the parser's own message at
/// `fallback_at` (an offset into the text, 0 when the parser did not say where).
std::string syntax_error(std::string_view text, TreeReader& reader, const std::string& fallback,
                         size_t fallback_at = 0) {
  size_t at = 0;
  std::string what;
  if (!SyntaxLocator(text).check(at, what)) return reader.where(at) + ": bad JSON: " + what;
  return reader.where(fallback_at) + ": bad JSON: " + fallback;
}

}  // namespace

std::optional<Value> parse_json(std::string_view text, const std::string& file_name, std::string& error) {
  const std::string* file = intern_file_name(file_name);
  // This reader turns the locator's offsets in text into positions; tree below is built over the
  // padded copy instead, because the parser's pointers lead there.
  TreeReader reader(text, file);
  PooledParser parser;
  simdjson::padded_string_view padded = parser->padded_copy(text);
  od::document doc;
  // iterate mainly indexes the text; many grammar faults surface only later, when tree.read walks
  // the values.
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
  // A top value that was read does not prove that the text ended: {} x gets this far. The parser
  // answers OUT_OF_BOUNDS once nothing is left, so another result counts as leftover text.
  if (ok && doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) {
    ok = false;
    tree.failed_syntax = true;
    tree.error_ = "unexpected text after the end of the top-level value";
  }
  if (!ok) {
    const size_t at = tree.fault_at_ ? static_cast<size_t>(tree.fault_at_ - padded.data()) : 0;
    // Syntax faults are scanned again for an exact place and message. Other errors keep the
    // reader's own text, since the locator could not explain them: it accepts {"a":1,"a":2}, for
    // example, because it does not compare keys.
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

}  // namespace sg
