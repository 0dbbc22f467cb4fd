/*
 * Turns each row of the advert table into a component whose steps are picked at compile time from
 * the row R. Depending on the row, it initializes the ads service when created or on its first
 * frame, then shows a placement on the first frame, after a delay, or from its action once the
 * placement asked for is ready. Rows with log lines pass a callback that ends in handle(), which
 * logs, pays and tells the AdvertEvents listeners.
 */
#include "services/video_ads.hpp"

#include "core/saved_state.hpp"
#include "flow/level_timers.hpp"
#include "platform/runtime/game.hpp"
#include "scoring/score_adders.hpp"

namespace sg {

std::string ads_game_id(Game& game, bool second) {
  return game.manifest().setting(second ? "ads_game_id_2" : "ads_game_id");
}

template <ClassName N>
[[gnu::used]] void Advert<N>::describe(ClassBuilder<Advert>& c) {
  if constexpr (R.action != nullptr) c.action(R.action, &Advert::show_advert);
}

template <ClassName N>
[[gnu::used]] void Advert<N>::initialize(bool second) {
  ads_service_of(game()).initialize(ads_game_id(game(), second));
}

template <ClassName N>
[[gnu::used]] void Advert<N>::first_frame() {
  AdsService& ads = ads_service_of(game());
  if constexpr (R.banner_at_first_frame) {
    if (ads.is_ready(kBannerPlacement)) ads.show(kBannerPlacement);
    ads.show(kBannerPlacement);  // and once more without asking (harmless while it shows)
  }
  if constexpr (R.show_after > 0) start_routine(show_later());
}

// The service is initialized before the wait, so it has the whole delay to get ready: 1.5 game
// seconds for `Ads_show_Time`.
template <ClassName N>
[[gnu::used]] Routine Advert<N>::show_later() {
  initialize(true);
  co_await seconds(R.show_after);
  ads_service_of(game()).show(R.show);  // without asking: nothing shows when nothing is ready
}

template <ClassName N>
[[gnu::used]] void Advert<N>::show_advert() {
  AdsService& ads = ads_service_of(game());
  if (!ads.is_ready(R.ask)) return;  // nothing ready: nothing happens, nothing is reported
  if constexpr (!R.lines.has_value()) {
    ads.show(R.show);
  } else {
    // The callback may run after this component is gone, so it holds a handle instead of `this`;
    // handle() is static and takes a null self.
    Handle<Advert> self(this);
    Game& g = game();
    ads.show(R.show, [&g, self](ShowResult r) { handle(g, self.get(), r); });
  }
}

template <ClassName N>
[[gnu::used]] void Advert<N>::handle(Game& game, Advert* self, ShowResult r) {
  if constexpr (R.lines.has_value()) {
    const char* line = r == ShowResult::Finished  ? R.lines->finished
                       : r == ShowResult::Skipped ? R.lines->skipped
                                                  : R.lines->failed;
    game.log().log(line);
  }
  std::string reward;
  // A skipped or failed advert leaves `reward` empty, which also keeps the offer on screen below.
  if (r == ShowResult::Finished && R.reward != AdReward::None) {
    if (R.reward == AdReward::Cash) {
      change_cash(game, R.amount);  // the player's, whatever screen is up
      reward = std::to_string(R.amount) + " cash";
    } else if (!self) {
      game.log().log(std::string("Ads: ") + R.name + " was gone when its advert ended; its reward of " +
                     (R.reward == AdReward::Seconds ? "seconds" : "rounds") + " went with its level");
    } else if (R.reward == AdReward::Seconds) {
      level_addtime(game) += static_cast<float>(R.amount);
      reward = std::to_string(R.amount) + " seconds";
    } else {
      add_rounds(*self, R.amount);
      reward = std::to_string(R.amount) + " rounds";
    }
    if (self && !reward.empty()) {
      // The offer is used: its panel and button go, and what comes next comes on.
      if constexpr (R.offer >= 3) {
        for (SceneObject* o : {self->buyui.get(), self->buybutton.get()})
          if (o) o->set_active(false);
        if constexpr (R.offer >= 4)
          if (SceneObject* o = self->buyu2.get()) o->set_active(false);
        if (SceneObject* o = self->buywepcomp.get()) o->set_active(true);
      }
    }
  }
  // Skipped and failed adverts are told too, with an empty reward; rows without lines do not get
  // here, since show_advert() gives them no callback.
  if (auto& told = game.template shared<AdvertEvents>().ended) told(R.name, self, r, reward);
}

SG_FAMILY(Advert, kAdverts);

}  // namespace sg
