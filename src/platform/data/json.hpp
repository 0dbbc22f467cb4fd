// Reading scene-data JSON into a Value tree that knows where each value stood, and writing a Value
// tree back as JSON with a stable layout.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/value.hpp"

namespace sg {

/// Parses `text` (one JSON object or list at the top) into a Value tree; every value carries its
/// file, line and column. On bad syntax, or a key written twice in one object, returns nothing and
/// sets `error` to "file:line:column: what was wrong".
std::optional<Value> parse_json(std::string_view text, const std::string& file_name, std::string& error);

/// Writes `v` as JSON. Members keep their order; numbers are written in their shortest exact form
/// (a float-valued number as the float it was), so equal trees always give equal text.
/// `indent` < 0 writes one line.
std::string write_json(const Value& v, int indent = 2);

}  // namespace sg
