// The shops: two panels that sell three items each for cash, the hold-to-buy control of one of
// them, the restorer that hides what was bought at full price, and the switches between the shop's
// panels.
//
// A purchase takes the price through the cash rule and stores the cash, the price under the item's
// bought key and the flags of the setters the purchase switches on in one store transaction: a
// process killed in the middle leaves all of them changed or none. A purchase is refused (and
// nothing changes) when the cash is short or the item's control is already gone, so a second tap in
// the same frame buys nothing twice.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/saved_keys.hpp"
#include "platform/base/handle.hpp"
#include "platform/classes/family.hpp"
#include "platform/presentation/ui.hpp"
#include "platform/runtime/component.hpp"

namespace sg {

/// One item of a shop.
struct ShopItem {
  int32_t price;
  IntKey bought;           ///< where the price paid is stored
  const char* short_text;  ///< the label while the cash is below the price
  const char* action;      ///< the purchase action
};

/// What tells the shops apart: one row per class.
struct ShopRow {
  const char* name;
  bool hold_to_buy;      ///< the items' controls are `LongClickButton`s (else plain buttons)
  const char* buy_text;  ///< the label while the item can be bought
  std::array<ShopItem, 3> items;
};

// clang-format off
inline constexpr ShopRow kShops[] = {
  {.name = "Unlockables",            .hold_to_buy = true,  .buy_text = "Hold To Unlock", .items = {{
      {.price = 100,  .bought = keys::Bought1, .short_text = "100_ To Unlock",  .action = "GreenUnlock"},
      {.price = 200,  .bought = keys::Bought2, .short_text = "200_ To Unlock",  .action = "BlueUnlock"},
      {.price = 5000, .bought = keys::Bought3, .short_text = "5000_ To Unlock", .action = "Weapon3Unlock"}}}},
  {.name = "Unlockablesinteraction", .hold_to_buy = false, .buy_text = "Unlock",         .items = {{
      {.price = 1000, .bought = keys::Bought1, .short_text = "1000_ To Unlock", .action = "GreenUnlock"},
      {.price = 2000, .bought = keys::Bought2, .short_text = "2000_ To Unlock", .action = "BlueUnlock"},
      {.price = 5000, .bought = keys::Bought3, .short_text = "5000_ To Unlock", .action = "Weapon3Unlock"}}}},
};
// clang-format on

template <ClassName N>
class Shop : public Component {
  static constexpr const ShopRow& R = row_named(kShops, N.view());

 public:
  SG_FIELDS_BEGIN(Shop);
  SG_FIELD(Handle<SceneObject>, weapon1);  ///< the buy control of item 1
  SG_FIELD(Handle<SceneObject>, weapon2);
  SG_FIELD(Handle<SceneObject>, weapon3);
  SG_FIELD(int32_t, cashValue) = 0;  ///< a copy of the cash, refreshed every frame
  SG_FIELD(Handle<Label>, byText);   ///< item 1's label
  SG_FIELD(Handle<Label>, byTextblue);
  SG_FIELD(Handle<Label>, byTextweapon3);
  /// What each purchase switches on: the setters on it have their flags stored with the cash.
  SG_FIELD(Handle<SceneObject>, unlock1);
  SG_FIELD(Handle<SceneObject>, unlock2);
  SG_FIELD(Handle<SceneObject>, unlock3);
  SG_FIELDS_END();

  static void describe(ClassBuilder<Shop>& c);
  /// Makes each item's control usable while the cash covers its price, and labels it.
  void on_frame();
  /// Buys item `I` (0..2): refused when the cash is short or its control is gone.
  template <size_t I>
  void buy() {
    purchase(I);
  }

 private:
  void purchase(size_t i);
  Handle<SceneObject>& control(size_t i);
};

/// Hold to buy: holding the pointer on the button of its own object for `requiredHoldTime` seconds
/// of game time runs `onLongClick`; `fillImage` shows how far the hold has come. Releasing first
/// empties the fill and runs nothing; a disabled one (cash short) sees no hold.
class LongClickButton : public Component {
 public:
  SG_FIELDS_BEGIN(LongClickButton);
  SG_FIELD(float, requiredHoldTime) = 1;       ///< seconds; at 0 or below a press runs at once
  SG_FIELD(std::vector<UiCall>, onLongClick);  ///< the calls a finished hold makes
  SG_FIELD(Handle<Image>, fillImage);
  SG_STATE(bool, pointerDown) = false;
  SG_STATE(float, pointerDownTimer) = 0;  ///< seconds held so far
  SG_FIELDS_END();

  void on_frame();
  void on_disabled();

 private:
  void reset();
  bool was_pressed_ = false;  // the button's press last frame (a press is its rising edge)
};

/// Hides on its first frame the buy controls of the items bought at their full price (1000, 2000,
/// 5000 under "1Bought", "2Bought", "3Bought").
class UnlockedObjects : public Component {
 public:
  SG_FIELDS_BEGIN(UnlockedObjects);
  SG_FIELD(int32_t, Select1) = 0;
  SG_FIELD(int32_t, Select2) = 0;
  SG_FIELD(int32_t, Select3) = 0;
  SG_FIELD(Handle<SceneObject>, weapon1);
  SG_FIELD(Handle<SceneObject>, weapon2);
  SG_FIELD(Handle<SceneObject>, weapon3);
  SG_FIELDS_END();

  void on_first_frame();
};

/// What tells the armoury's panel switches apart: one row per class.
struct ArmoryButtonRow {
  const char* name;
  bool back_shows_other;  ///< `detactive` also activates `deactivethis2`
};

// clang-format off
inline constexpr ArmoryButtonRow kArmoryButtons[] = {
  {.name = "armeryButton",  .back_shows_other = true},
  {.name = "armeryButton2", .back_shows_other = false},
};
// clang-format on

/// `setactive` shows `setactivethis` and hides `deactivethis2`; `detactive` hides `deactivethis`
/// (and shows `deactivethis2` again where the row says).
template <ClassName N>
class ArmoryButton : public Component {
  static constexpr const ArmoryButtonRow& R = row_named(kArmoryButtons, N.view());

 public:
  SG_FIELDS_BEGIN(ArmoryButton);
  SG_FIELD(Handle<SceneObject>, setactivethis);
  SG_FIELD(Handle<SceneObject>, deactivethis);
  SG_FIELD(Handle<SceneObject>, deactivethis2);
  SG_FIELDS_END();

  static void describe(ClassBuilder<ArmoryButton>& c);
  void setactive();
  void detactive();
};

}  // namespace sg
