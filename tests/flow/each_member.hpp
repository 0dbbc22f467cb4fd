// Runs a test body once for every class of a family, typed: the body sees the member's C++ type
// and its row, so a test that checks per-class facts covers each row of the table.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/classes/family.hpp"

namespace sg::testkit {

/// Calls `f.template operator()<Family<"Name">>(row)` for every row of `Table`, in table order.
template <template <ClassName> class Family, const auto& Table, class F>
void each_member(F&& f) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    (f.template operator()<Family<ClassName(Table[I].name)>>(Table[I]), ...);
  }
  (std::make_index_sequence<std::size(Table)>{});
}

/// The case in `cases` whose `name` is `name`, or null (a row the test has no case for).
template <class Case, size_t N>
const Case* case_named(const Case (&cases)[N], std::string_view name) {
  for (const Case& c : cases)
    if (name == c.name) return &c;
  return nullptr;
}

}  // namespace sg::testkit
