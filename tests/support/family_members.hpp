// Runs a check once for every member of a family: the check is a template lambda over the member's
// type, called with the member's row, so a new row is tested as soon as it is in the table.
//
//   for_each_member<PingPongMover, kPingPongMovers>([&]<class Mover>(const PingPongRow& row) {
//     auto& m = object.add<Mover>();
//     ...
//   });
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>

#include "platform/classes/family.hpp"

namespace sg::testing {

template <template <ClassName> class Family, const auto& Table, class Check>
void for_each_member(Check&& check) {
  [&]<size_t... I>(std::index_sequence<I...>) {
    (check.template operator()<Family<ClassName(Table[I].name)>>(Table[I]), ...);
  }
  (std::make_index_sequence<std::size(Table)>{});
}

}  // namespace sg::testing
