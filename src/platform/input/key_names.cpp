/*
 * Builds the list of key names from character ranges and literal names, then answers whether a
 * string is in it. The list is made on the first call and shared by later ones.
 */
#include "platform/input/key_names.hpp"

#include <algorithm>

namespace sg {

namespace {
std::vector<std::string> make_key_names() {
  std::vector<std::string> names;
  // The two-argument form makes a string of one character; the loop counts on the letters being
  // contiguous, as in ASCII.
  for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
  for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
  for (const char* n :
       {"Space",       "Return",     "Escape",   "Backspace", "Tab",     "CapsLock", "Left",      "Right",
        "Up",          "Down",       "Home",     "End",       "PageUp",  "PageDown", "Insert",    "Delete",
        "PrintScreen", "ScrollLock", "Pause",    "Numlock",   "Menu",    "LeftCtrl", "RightCtrl", "LeftShift",
        "RightShift",  "LeftAlt",    "RightAlt", "LeftGUI",   "RightGUI"})
    names.emplace_back(n);
  // Built in place: GCC 12 at -O3 warns falsely of overlapping copies in "F" + std::to_string(i).
  for (int i = 1; i <= 12; ++i) names.emplace_back("F").append(std::to_string(i));
  for (char c = '0'; c <= '9'; ++c) names.emplace_back("Keypad").push_back(c);
  for (const char* n : {"Keypad.", "Keypad/", "Keypad*", "Keypad-", "Keypad+", "KeypadEnter"})
    names.emplace_back(n);
  for (const char* n : {"-", "=", "[", "]", "\\", ";", "'", "`", ",", ".", "/"}) names.emplace_back(n);
  return names;
}
}  // namespace

const std::vector<std::string>& key_names() {
  // Initialization of a local static runs once even with several threads, and the returned
  // reference stays valid between calls.
  static const std::vector<std::string> names = make_key_names();
  return names;
}

bool is_key_name(std::string_view name) {
  const auto& all = key_names();
  // A linear search for the whole name, so "F1" doesn't match "F10" and an empty string is not
  // found.
  return std::find(all.begin(), all.end(), name) != all.end();
}

}  // namespace sg
