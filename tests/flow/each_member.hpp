// Runs a test body once for every class of a family, typed: the body sees the member's C++ type
// and its row, so a test that checks per-class facts covers each row of the table.
#pragma once

#include <cstddef>
#include <iterator>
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

}  // namespace sg::testkit
