// Walking scene-data JSON with the on-demand parser, for readers that take the structure straight
// from the text and turn only some values into Value trees.
#pragma once

#include <simdjson.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/value.hpp"

namespace sg {

/// One pass over one text. Any false return means the text could not be walked as asked; the
/// caller then reads it with parse_json, which says what is wrong and where.
class JsonStream {
 public:
  /// `capacity`: the bytes readable from `text.data()`; with the parser's padding to spare past the
  /// text, it is walked where it lies instead of in a padded copy.
  JsonStream(std::string_view text, const std::string& file_name, size_t capacity = 0);
  ~JsonStream();
  JsonStream(const JsonStream&) = delete;
  JsonStream& operator=(const JsonStream&) = delete;

  /// Starts the walk at the top-level value.
  bool start(simdjson::ondemand::value& top);
  /// Reads `v` (at nesting `depth`) and everything under it into `out`, as parse_json would.
  bool read(simdjson::ondemand::value v, Value& out, int depth);
  /// Reads the number `v` as `read` would (`integral`: written without fraction or exponent).
  bool number(simdjson::ondemand::value& v, double& out, bool& integral);
  /// Where `v` stands in the text (before it is read).
  bool locate(simdjson::ondemand::value& v, SourceLoc& loc);
  /// Whether nothing but blanks follows the top-level value (call once it has been read).
  bool at_end();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sg
