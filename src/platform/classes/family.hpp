// Families: classes that scene data names apart but that share one implementation. A family is a
// class template over a class name, and a table with one row per class whose columns say what the
// class does; the template reads its row by its name, and one line registers every row.
//
//   struct ReactionRow { const char* name; float wait; ... };
//   inline constexpr ReactionRow kHitReactions[] = {
//     {.name = "Hit_Dc", .wait = 9, ...},
//   };
//   template <ClassName N> class HitReaction : public BulletHitter {
//     static constexpr const ReactionRow& R = row_named(kHitReactions, N.view());
//   };
//   SG_FAMILY(HitReaction, kHitReactions);   // in the .cpp, after the implementation
//
// A member's C++ type is its family over its name: `HitReaction<"Hit_Dc">`.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/classes/registry.hpp"

namespace sg {

/// A class name as a template argument (a family member's type is its family over its name).
struct ClassName {
  static constexpr size_t kCapacity = 48;  ///< the longest name, with room to spare
  char text[kCapacity]{};

  // Implicit on purpose: `Family<"Name">` names a member.
  consteval ClassName(const char* s) {  // NOLINT(google-explicit-constructor)
    size_t n = 0;
    while (s[n] != '\0') {
      if (n + 1 >= kCapacity) throw "a class name is longer than ClassName::kCapacity";
      text[n] = s[n];
      ++n;
    }
  }
  constexpr std::string_view view() const { return text; }
};

/// The row called `name` in a family's table; naming a row that is not there does not compile.
/// (constexpr, not consteval: clang 14 refuses a template's class-name argument in a consteval call.)
template <class Row, size_t N>
constexpr const Row& row_named(const Row (&table)[N], std::string_view name) {
  for (const Row& row : table)
    if (std::string_view(row.name) == name) return row;
  throw "no row of this family has that name";
}

/// True when no two rows of `table` share a name.
template <class Row, size_t N>
consteval bool names_unique(const Row (&table)[N]) {
  for (size_t i = 0; i < N; ++i)
    for (size_t j = i + 1; j < N; ++j)
      if (std::string_view(table[i].name) == std::string_view(table[j].name)) return false;
  return true;
}

namespace detail {
template <template <ClassName> class Family, const auto& Table>
bool register_family(const char* source) {
  static_assert(names_unique(Table), "two rows of a family share a name");
  return [&]<size_t... I>(std::index_sequence<I...>) {
    return (Registry::add<Family<ClassName(Table[I].name)>>(Table[I].name, source) && ...);
  }
  (std::make_index_sequence<std::size(Table)>{});
}
}  // namespace detail

/// Registers every row of `Table` as a class of `Family` under the row's name. Put it once in the
/// family's .cpp file, after the implementation (the classes are made there).
///
/// The classes are made implicitly, so an optimising build keeps no out-of-line copy of a member it
/// inlined into the registration, and another file that names the class (a test, a caller) would
/// find nothing to link to: every member defined in the .cpp says `[[gnu::used]]`,
///   template <ClassName N>
///   [[gnu::used]] void Bullet<N>::on_created() { ... }
#define SG_FAMILY(Family, Table)                         \
  [[maybe_unused]] static const bool sg_family_##Table = \
      ::sg::detail::register_family<Family, Table>(__FILE__)

}  // namespace sg
