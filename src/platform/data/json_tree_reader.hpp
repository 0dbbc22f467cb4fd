// What the JSON reader (json_read.cpp) and the on-demand stream (json_stream.cpp) share: the tree
// reader, which turns parsed values into Value trees that know where each value stood, and the
// parser they borrow. Only those two files include it. The tree reader stays private to each (an
// unnamed namespace, compiled and inlined in each as in one file); the borrowed parser has one
// name for both, so the two draw on one stock of parsers.
#pragma once

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/base/arena.hpp"
#include "platform/base/value.hpp"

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

}  // namespace

namespace json_detail {

/// A parser and room for a padded copy of a text, borrowed for one read (see Borrowed): their
/// buffers grow to the largest text read and are then allocated once rather than for every file.
struct ParserSlot {
  simdjson::ondemand::parser parser;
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

}  // namespace json_detail

namespace {

using json_detail::PooledParser;

}  // namespace

}  // namespace sg
