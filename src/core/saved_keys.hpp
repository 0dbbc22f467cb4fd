// The game's saved state: every key it keeps in the persistent store, each once, with its type and
// the default every read supplies. Components name keys through the typed constants in `keys::`;
// a key that is not in the table does not compile.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sg {

enum class KeyType { Int, Float, String };

/// One row of the key table.
struct SavedKey {
  std::string_view name;
  KeyType type;
  int32_t int_default = 0;
  float float_default = 0.0f;
  std::string_view string_default = "";
  bool readable = true;  ///< false for keys the game writes but never reads back
};

namespace detail {
constexpr SavedKey int_row(std::string_view n, int32_t def) { return {n, KeyType::Int, def, 0.0f, "", true}; }
constexpr SavedKey float_row(std::string_view n, float def) { return {n, KeyType::Float, 0, def, "", true}; }
constexpr SavedKey string_row(std::string_view n, std::string_view def) {
  return {n, KeyType::String, 0, 0.0f, def, true};
}
constexpr SavedKey write_only_int_row(std::string_view n) { return {n, KeyType::Int, 0, 0.0f, "", false}; }
}  // namespace detail

/// The whole saved state of the game. Keys are case-sensitive ("distance" and "Distance" differ).
inline constexpr std::array<SavedKey, 36> kSavedKeys{{
    detail::int_row("SavedCash", 0),                 // the player's cash; working copy in TotalCash
    detail::int_row("Highscore", 0),                 // record: best score
    detail::int_row("HiHeadScore", 0),               // record: best headshot count
    detail::int_row("HiTScore", 0),                  // record: best shot counter
    detail::float_row("hiTime", 0.0f),               // record: best time score
    detail::int_row("Record", 0),                    // record: best "Terrorist" count
    detail::float_row("distance", 0.0f),             // record: longest shot, metres, 2 decimals
    detail::float_row("Distance", 0.0f),             // record: longest distance from a checkpoint, metres
    detail::int_row("DistanceMax", 0),               // record: longest shot, whole metres
    detail::int_row("levelReached", 1),              // progress: highest level the player may start
    detail::int_row("WeaponReached", 1),             // progress: highest weapon the player may pick
    detail::int_row("NexLev", 0),                    // flag: next level bought
    detail::int_row("Gun1", 0),                      // flag: first extra gun bought
    detail::int_row("Gun2", 0),                      // flag: second extra gun bought
    detail::int_row("b2", 0),                        // flag: second button's item bought
    detail::int_row("50c", 0),                       // flag: rifle bought
    detail::int_row("m24", 0),                       // flag: rifle bought
    detail::int_row("svd", 0),                       // flag: rifle bought
    detail::int_row("1Bought", 0),                   // price paid for shop item 1
    detail::int_row("2Bought", 0),                   // price paid for shop item 2
    detail::int_row("3Bought", 0),                   // price paid for shop item 3
    detail::int_row("CharacterSelected", 0),         // chosen entry of the first character list
    detail::int_row("CharacterSelected1", 0),        // chosen entry of the second character list
    detail::int_row("CharactorSelectLoadScene", 0),  // chosen entry of the scene-loading list
    detail::write_only_int_row("PlayerNum"),         // chosen player character (never read back)
    detail::string_row("_timer", ""),                // daily reward: "" never claimed, "Standby", or h:m:s
    detail::int_row("_date", 0),                     // daily reward: date number of the claim
    detail::int_row("MinSave", 0),                   // saved lap: minutes
    detail::int_row("SecSave", 0),                   // saved lap: seconds
    detail::float_row("MilliSave", 0.0f),            // saved lap: sub-second part
    detail::float_row("RawTime", 0.0f),              // saved lap: whole time, seconds
    detail::int_row("volume", 50),                   // sound switch: 50 on, 0 off
    detail::float_row("BestShot", 0.0f),             // record: longest shot with the standard rifle, metres
    detail::float_row("BestShot50c", 0.0f),          // record: longest shot with the "50c" rifle, metres
    detail::float_row("BestShotm24", 0.0f),          // record: longest shot with the "m24" rifle, metres
    detail::float_row("BestShotsvd", 0.0f),          // record: longest shot with the "svd" rifle, metres
}};

/// The table row of `name`, or null.
constexpr const SavedKey* find_saved_key(std::string_view name) {
  for (size_t i = 0; i < kSavedKeys.size(); ++i)
    if (kSavedKeys[i].name == name) return &kSavedKeys[i];
  return nullptr;
}

namespace detail {
consteval SavedKey table_row(std::string_view name, KeyType type) {
  for (size_t i = 0; i < kSavedKeys.size(); ++i) {
    if (kSavedKeys[i].name != name) continue;
    // A consteval function that reaches a throw fails to compile: the key has another type.
    if (kSavedKeys[i].type != type) throw "the key is in the saved-state table with another type";
    return kSavedKeys[i];
  }
  throw "not a key of the saved-state table";
}
}  // namespace detail

/// A key of the table holding an int.
struct IntKey {
  SavedKey row;
  consteval explicit IntKey(std::string_view name) : row(detail::table_row(name, KeyType::Int)) {}
  constexpr std::string_view name() const { return row.name; }
  constexpr int32_t def() const { return row.int_default; }
};
/// A key of the table holding a float.
struct FloatKey {
  SavedKey row;
  consteval explicit FloatKey(std::string_view name) : row(detail::table_row(name, KeyType::Float)) {}
  constexpr std::string_view name() const { return row.name; }
  constexpr float def() const { return row.float_default; }
};
/// A key of the table holding a string.
struct StringKey {
  SavedKey row;
  consteval explicit StringKey(std::string_view name) : row(detail::table_row(name, KeyType::String)) {}
  constexpr std::string_view name() const { return row.name; }
  constexpr std::string_view def() const { return row.string_default; }
};

/// The keys by name, for the components that read and write them.
namespace keys {
inline constexpr IntKey SavedCash{"SavedCash"};
inline constexpr IntKey Highscore{"Highscore"};
inline constexpr IntKey HiHeadScore{"HiHeadScore"};
inline constexpr IntKey HiTScore{"HiTScore"};
inline constexpr FloatKey hiTime{"hiTime"};
inline constexpr IntKey Record{"Record"};
inline constexpr FloatKey distance{"distance"};
inline constexpr FloatKey Distance{"Distance"};
inline constexpr IntKey DistanceMax{"DistanceMax"};
inline constexpr IntKey levelReached{"levelReached"};
inline constexpr IntKey WeaponReached{"WeaponReached"};
inline constexpr IntKey NexLev{"NexLev"};
inline constexpr IntKey Gun1{"Gun1"};
inline constexpr IntKey Gun2{"Gun2"};
inline constexpr IntKey b2{"b2"};
inline constexpr IntKey k50c{"50c"};  // identifiers cannot start with a digit
inline constexpr IntKey m24{"m24"};
inline constexpr IntKey svd{"svd"};
inline constexpr IntKey Bought1{"1Bought"};
inline constexpr IntKey Bought2{"2Bought"};
inline constexpr IntKey Bought3{"3Bought"};
inline constexpr IntKey CharacterSelected{"CharacterSelected"};
inline constexpr IntKey CharacterSelected1{"CharacterSelected1"};
inline constexpr IntKey CharactorSelectLoadScene{"CharactorSelectLoadScene"};
inline constexpr IntKey PlayerNum{"PlayerNum"};
inline constexpr StringKey timer{"_timer"};
inline constexpr IntKey date{"_date"};
inline constexpr IntKey MinSave{"MinSave"};
inline constexpr IntKey SecSave{"SecSave"};
inline constexpr FloatKey MilliSave{"MilliSave"};
inline constexpr FloatKey RawTime{"RawTime"};
inline constexpr IntKey volume{"volume"};
}  // namespace keys

}  // namespace sg
