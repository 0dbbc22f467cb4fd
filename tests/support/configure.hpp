// Sets configured fields of a live component the way the scene loader does: through the class's
// field codecs, with references resolved by object path.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/game.hpp"

namespace sg::testing {

/// Decodes each value with the field's codec and applies it; fails the test on a decode error.
inline DecodeContext configure(Component& c, const std::vector<std::pair<std::string, Value>>& fields) {
  DecodeContext ctx;
  BuildContext build;
  build.game = &c.game();
  build.find = [&c](std::string_view path) { return c.game().find(path); };
  for (auto& [name, value] : fields) {
    const FieldInfo* f = c.class_info().field(name);
    EXPECT_NE(f, nullptr) << "no field " << name;
    if (!f) continue;
    std::string expected;
    auto apply = f->decode(value, ctx, expected);
    EXPECT_TRUE(apply.has_value()) << name << ": expected " << expected;
    if (apply) (*apply)(c, build);
  }
  return ctx;
}

/// {"asset": name}
inline Value asset(const std::string& name) { return Value::map({{"asset", Value::of(name)}}); }
/// {"ref": path}
inline Value ref(const std::string& path) { return Value::map({{"ref", Value::of(path)}}); }

}  // namespace sg::testing
