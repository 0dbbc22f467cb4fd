// The names of the keys the input model knows: what the desktop reports for a key, and what scripted
// input may press.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sg {

/// The back key: Escape on the desktop, a phone's back key.
inline constexpr char kBackKey[] = "Escape";

/// Every key name, in a fixed order: letters, digits, "Space", "Return", "Escape", arrows ("Left"),
/// function keys ("F1"), modifiers ("LeftCtrl"), keypad keys ("Keypad5") and punctuation ("-").
const std::vector<std::string>& key_names();

/// Whether `name` is one of `key_names()` (names are case sensitive, as the desktop reports them).
bool is_key_name(std::string_view name);

}  // namespace sg
