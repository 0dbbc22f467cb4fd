/*
 * Runs the loading overlay and the parts that stand in loading scenes. LoadScene and
 * LoadSceneTrigger both end in LoadingScreen::LoadScene, which starts an asynchronous load and
 * holds its activation; the overlay's on_frame then fades in, releases the load at full cover, and
 * fades out when the load is done or given up. The prompts and bars use the loading service
 * instead: a prompt first waits to hear that the level is ready, and then a key, an action or
 * simply the next frame activates it.
 */
#include "flow/loading_scene.hpp"

#include <cmath>

#include "platform/kits/loading/loading_screen_service.hpp"
#include "platform/physics/colliders.hpp"
#include "platform/runtime/game.hpp"

namespace sg {
namespace {

// An empty build list accepts any name but the empty one; otherwise the name must be found in it.
bool in_build_list(const Game& game, std::string_view scene) {
  const Manifest& m = game.manifest();
  return !scene.empty() && (m.scenes.empty() || m.index_of(scene) >= 0);
}

template <class T>
void set_graphic_alpha(const Handle<T>& h, float a) {
  if (T* g = h.get()) g->color.a = a;
}

}  // namespace

// ----- The loading overlay

LoadingScreen* LoadingScreen::instance(Game& game) {
  return game.shared<LoadingScreenShared>().instance.get();
}

bool LoadingScreen::LoadScene(Game& game, std::string_view scene) {
  if (!in_build_list(game, scene)) {
    game.log().log("LoadingScreen: scene \"" + std::string(scene) + "\" is not in the build list");
    return false;
  }
  LoadingScreen* overlay = instance(game);
  // Checked before anything is changed, so a refused call leaves the running load and its scene
  // name as they are.
  if (overlay && overlay->loadingProcess) {
    game.log().log("LoadingScreen: already loading \"" + overlay->loadingScene + "\"; \"" +
                   std::string(scene) + "\" ignored");
    return false;
  }
  if (!overlay) {
    SceneObject* made = game.spawn(game.load_template(kTemplate), {}, Quat{});
    overlay = made ? made->get<LoadingScreen>() : nullptr;
    if (!overlay) {
      if (made) game.destroy(*made);
      game.log().log(std::string("LoadingScreen: the template \"") + kTemplate + "\" has no LoadingScreen");
      return false;
    }
    // Without this the overlay would go with the scene it was made over, before it could fade out.
    game.keep_across_loads(*made);
    game.shared<LoadingScreenShared>().instance = overlay;
  }
  overlay->object().set_active(true);
  overlay->loadingScene = std::string(scene);
  overlay->from_scene_ = game.scene_name();
  overlay->loadingProcess = game.load_scene_async(scene);
  overlay->loadingProcess->allow_activation = false;  // not before the overlay covers the screen
  return true;
}

void LoadingScreen::on_created() {
  set_alpha(0);
  // Over everything, the next scene's UI and GUI included, until it has faded.
  ui_of(game()).set_front(object(), true);
}

void LoadingScreen::set_alpha(float a) {
  alpha = a;
  set_graphic_alpha(background, a);
  set_graphic_alpha(topPanel, a);
  set_graphic_alpha(downPanel, a);
  set_graphic_alpha(loader, a);
  set_graphic_alpha(status, a);
  set_graphic_alpha(progressBar, a);  // the bar fades with the rest, or it would stand alone
}

void LoadingScreen::on_frame() {
  if (!loadingProcess) return;
  SceneLoad& load = *loadingProcess;
  float progress = load.done ? 1.0f : load.progress;
  if (Slider* bar = progressBar.get()) {
    bar->set_value(progress);
    // Read back, so that the label shows the value the bar holds after set_value.
    progress = bar->value;
  }
  if (Label* label = status.get())
    label->text = std::to_string(static_cast<int>(std::nearbyint(progress * 100))) + "%";  // halves to even
  const float step = animationSpeed * game().time().delta_time;
  if (load.failed && !failed_) {
    failed_ = true;  // fades out as if the load had ended; the running scene stays
    game().log().log("LoadingScreen: \"" + loadingScene + "\" could not be loaded; the scene stays");
  }
  // Asked only while the load is not done: once it is, a new scene name is expected.
  if (!load.done && !failed_ && game().scene_name() != from_scene_) {
    // Something else changed the scene meanwhile: the loaded one must not replace it.
    failed_ = true;
    load.cancelled = true;
    game().log().log("LoadingScreen: the scene changed to \"" + game().scene_name() + "\" before \"" +
                     loadingScene + "\" came; its load is stopped");
  }
  if (!load.done && !failed_) {
    // At the default speed of 1.25, alpha reaches 1 after 0.8 seconds. It keeps growing while the
    // load goes on: one that ends at alpha 2, after 1.6 seconds, takes another 1.6 to fade out.
    set_alpha(alpha + step);
    if (alpha >= 1) load.allow_activation = true;
    return;
  }
  set_alpha(alpha - step);
  if (alpha > 0) return;
  // Dropping the load lets LoadScene accept the next one, and failed_ must be cleared too, or that
  // one would be dropped at once. `load` must not be used from here on.
  loadingProcess.reset();
  failed_ = false;
  loadingScene.clear();
  object().set_active(false);
}

SG_COMPONENT(LoadingScreen);

void LoadScene::describe(ClassBuilder<LoadScene>& c) {
  c.scene_action(kChangeToSceneAction, &LoadScene::ChangeToScene);
}
void LoadScene::ChangeToScene(const std::string& scene) { LoadingScreen::LoadScene(game(), scene); }
SG_COMPONENT(LoadScene);

void LoadSceneTrigger::on_trigger_enter(Collider& other) { consider(other, false); }
void LoadSceneTrigger::on_trigger_exit(Collider& other) { consider(other, true); }

void LoadSceneTrigger::consider(Collider& other, bool leaving) {
  // Both events come here, and onTriggerExit picks the one that counts.
  if (leaving != onTriggerExit) return;
  if (onlyLoadWithTag && !other.object().compare_tag(tag_name_(objectTag))) return;
  LoadingScreen::LoadScene(game(), sceneName);
}

SG_COMPONENT(LoadSceneTrigger);

// ----- Press to continue

template <ClassName N>
[[gnu::used]] void PressToContinue<N>::describe(ClassBuilder<PressToContinue>& c) {
  if constexpr (R.waits_for_action) c.action("startgame", &PressToContinue::startgame);
}

template <ClassName N>
[[gnu::used]] void PressToContinue<N>::on_first_frame() {
  if constexpr (R.label) {
    if (!text) text = object().template get<Label>();
    if (Label* l = text.get()) l->set_enabled(false);
  }
  if (!loading_screen_service_of(game()).busy())
    game().log().log(class_info().name + " on \"" + object().path() +
                     "\": no level is loading, so nothing will be ready to continue to");
  if constexpr (R.listen_delay > 0)
    start_routine(Listen());
  else
    listen();
}

template <ClassName N>
[[gnu::used]] Routine PressToContinue<N>::Listen() {
  co_await seconds(R.listen_delay);
  listen();
}

template <ClassName N>
[[gnu::used]] void PressToContinue<N>::listen() {
  loading_screen_service_of(game()).on_waiting(*this, [this] {
    if constexpr (R.label) {
      if (Label* l = text.get()) l->set_enabled(true);
    }
    // Only the flag is set here; activation is left to on_frame or startgame.
    sceneIsReady = true;
  });
}

template <ClassName N>
[[gnu::used]] void PressToContinue<N>::continue_when_ready() {
  if (!sceneIsReady) return;
  if constexpr (R.waits_for_key) {
    // Asked only after the ready check, so a key that went down earlier does not count.
    if (!game().input().any_key_down()) return;
  }
  activate();
}

template <ClassName N>
[[gnu::used]] void PressToContinue<N>::startgame() {
  if (sceneIsReady) activate();
}

template <ClassName N>
[[gnu::used]] void PressToContinue<N>::activate() {
  // The level replaces this scene at the end of the frame; until then it is no longer waiting.
  LoadingScreenService& service = loading_screen_service_of(game());
  // sceneIsReady is never cleared, so a prompt can come here again before its scene is gone; this
  // check keeps it from activating twice.
  if (service.waiting()) service.activate();
}

SG_FAMILY(PressToContinue, kContinues);

// ----- Progress bars

template <ClassName N>
[[gnu::used]] void LoadProgressBar<N>::on_first_frame() {
  if (!slider) slider = object().template get<Slider>();
}

template <ClassName N>
[[gnu::used]] void LoadProgressBar<N>::on_frame() {
  // The service's progress is already in percent and goes in unscaled, while the overlay's bar is
  // given 0 to 1.
  if (Slider* s = slider.get())
    s->set_value(static_cast<float>(loading_screen_service_of(game()).progress()));
}

SG_FAMILY(LoadProgressBar, kProgressBars);

}  // namespace sg
