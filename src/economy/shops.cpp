#include "economy/shops.hpp"

#include <string>

#include "core/saved_state.hpp"
#include "economy/economy_events.hpp"
#include "economy/unlock_flags.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

/// The shared cash, loaded from the store when nothing has loaded it yet.
int32_t cash_now(Game& game) {
  auto& cash = game.shared<GlobalCashShared>();
  if (!cash.loaded) load_cash(game);
  return cash.TotalCash;
}

}  // namespace

// ----- Shops

template <ClassName N>
[[gnu::used]] void Shop<N>::describe(ClassBuilder<Shop>& c) {
  c.action(R.items[0].action, &Shop::template buy<0>);
  c.action(R.items[1].action, &Shop::template buy<1>);
  c.action(R.items[2].action, &Shop::template buy<2>);
}

template <ClassName N>
[[gnu::used]] Handle<SceneObject>& Shop<N>::control(size_t i) {
  return i == 0 ? weapon1 : i == 1 ? weapon2 : weapon3;
}

template <ClassName N>
[[gnu::used]] void Shop<N>::on_frame() {
  Handle<Label>* labels[] = {&byText, &byTextblue, &byTextweapon3};
  for (size_t i = 0; i < R.items.size(); ++i) {
    cashValue = cash_now(game());
    const bool affordable = cashValue >= R.items[i].price;
    if (SceneObject* o = control(i).get()) {
      if constexpr (R.hold_to_buy)
        if (auto* hold = o->get<LongClickButton>()) hold->set_enabled(affordable);
      // The button shows it too (dimmed); a hold needs its press, so a dimmed one starts none.
      if (auto* b = o->get<Button>()) b->interactable = affordable;
    }
    if (Label* l = labels[i]->get()) l->text = affordable ? R.buy_text : R.items[i].short_text;
  }
}

template <ClassName N>
[[gnu::used]] void Shop<N>::purchase(size_t i) {
  const ShopItem& item = R.items[i];
  const int number = static_cast<int>(i) + 1;
  auto refuse = [&](const std::string& why) {
    if (auto& told = economy_events(game()).refused) told(*this, number, why);
  };
  SceneObject* control_object = control(i).get();
  // A control gone (bought a moment ago, a second tap in the same frame) buys nothing more.
  if (control_object && !control_object->active_in_hierarchy()) return refuse("already bought");
  const int32_t before = cash_now(game());
  if (before < item.price) return refuse("cash is short");

  if (control_object) control_object->set_active(false);
  // The price and the flags of what the purchase switches on are stored with the cash, at once.
  std::vector<KeyWrite> writes{{item.bought, item.price}};
  SceneObject* unlocks = (i == 0 ? unlock1 : i == 1 ? unlock2 : unlock3).get();
  if (unlocks)
    for (const auto& c : unlocks->components())
      if (std::optional<IntKey> flag = flag_set_by(c->class_info().name)) writes.push_back({*flag, 1});
  cashValue = pay_cash(game(), item.price, writes);
  if (auto& told = economy_events(game()).bought) {
    Purchase p{*this, number, item.price, before, cashValue, {keys::SavedCash.name()}};
    for (const KeyWrite& w : writes) p.keys.push_back(w.key.name());
    told(p);
  }
  if (unlocks) unlocks->set_active(true);
}

SG_FAMILY(Shop, kShops);

// ----- Hold to buy

void LongClickButton::on_frame() {
  const Button* button = get<Button>();
  const bool pressed = button && button->pressed();
  if (pressed && !was_pressed_) {
    pointerDown = true;
    game().log().log("OnPointerDown");
  } else if (!pressed && was_pressed_) {
    reset();
    game().log().log("OnPointerUp");
  }
  was_pressed_ = pressed;
  if (!pointerDown) return;
  pointerDownTimer += game().time().delta_time;
  if (pointerDownTimer >= requiredHoldTime) {
    reset();
    for (const UiCall& c : onLongClick) make_call(*this, c);
  }
  if (Image* fill = fillImage.get())
    fill->fill_amount = requiredHoldTime > 0 ? pointerDownTimer / requiredHoldTime : 0;
}

void LongClickButton::on_disabled() {
  // A hold broken off by the shop (the cash fell short) starts again from nothing.
  reset();
  was_pressed_ = false;
}

void LongClickButton::reset() {
  pointerDown = false;
  pointerDownTimer = 0;
  if (Image* fill = fillImage.get()) fill->fill_amount = 0;
}

SG_COMPONENT(LongClickButton);

// ----- Restoring what was bought

void UnlockedObjects::on_first_frame() {
  PersistentStore& store = game().store();
  Select1 = read_key(store, keys::Bought1);
  Select2 = read_key(store, keys::Bought2);
  Select3 = read_key(store, keys::Bought3);
  Handle<SceneObject>* controls[] = {&weapon1, &weapon2, &weapon3};
  for (int item = 1; item <= 3; ++item)
    if (SceneObject* o = controls[item - 1]->get(); o && item_bought(store, item)) o->set_active(false);
}

SG_COMPONENT(UnlockedObjects);

// ----- The armoury's panel switches

template <ClassName N>
[[gnu::used]] void ArmoryButton<N>::describe(ClassBuilder<ArmoryButton>& c) {
  c.action("setactive", &ArmoryButton::setactive);
  c.action("detactive", &ArmoryButton::detactive);
}

template <ClassName N>
[[gnu::used]] void ArmoryButton<N>::setactive() {
  if (SceneObject* o = setactivethis.get()) o->set_active(true);
  if (SceneObject* o = deactivethis2.get()) o->set_active(false);
}

template <ClassName N>
[[gnu::used]] void ArmoryButton<N>::detactive() {
  if (SceneObject* o = deactivethis.get()) o->set_active(false);
  if constexpr (R.back_shows_other)
    if (SceneObject* o = deactivethis2.get()) o->set_active(true);
}

SG_FAMILY(ArmoryButton, kArmoryButtons);

}  // namespace sg
