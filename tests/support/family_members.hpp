// Runs a check once for every member of a family: the check is a template lambda over the member's
// type, called with the member's row, so a new row is tested as soon as it is in the table. A test
// that keeps expectations per class finds a row's with `case_named` (none: the row has no case).
//
//   for_each_member<PingPongMover, kPingPongMovers>([&]<class Mover>(const PingPongRow& row) {
//     auto& m = object.add<Mover>();
//     ...
//   });
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/classes/family.hpp"

namespace sg::testkit {

template <template <ClassName> class Family, const auto& Table, class Check>
void for_each_member(Check&& check) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    (check.template operator()<Family<ClassName(Table[I].name)>>(Table[I]), ...);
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
