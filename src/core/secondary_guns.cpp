#include "core/secondary_guns.hpp"

#include <cmath>

#include "platform/presentation/audio.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// Spawns `t` at `at`'s pose; says once, naming the object and the field, what is missing.
void spawn_at(Component& c, const char* cls, const TemplateRef& t, const char* t_field,
              const Handle<SceneObject>& at, const char* at_field, bool& told) {
  SceneObject* point = at.get();
  if (t && point) {
    c.game().spawn(t, point->transform().position(), point->transform().rotation());
    return;
  }
  if (told) return;
  told = true;
  c.game().log().log(std::string(cls) + " on '" + c.object().path() + "': no " + (t ? at_field : t_field) +
                     ": nothing is spawned");
}
}  // namespace

void Shoot2::on_first_frame() {
  if (!std::isfinite(fireRate) || fireRate < 0) {
    game().log().log("Shoot2 on '" + object().path() + "': fireRate " + std::to_string(fireRate) +
                     " is not a number of seconds: it fires every frame the button is held");
    fireRate = 0;
  }
}

void Shoot2::on_frame() {
  double now = game().time().time;
  if (!game().input().button("Fire1") || !(now > nextFire)) return;
  nextFire = now + fireRate;
  spawn_at(*this, "Shoot2", shot, "shot", shotSpawn, "shotSpawn", told_);
  if (AudioSource* src = get<AudioSource>()) src->play();
}

void Shoot3::describe(ClassBuilder<Shoot3>& c) { c.action("spawnsound", &Shoot3::spawnsound); }

void Shoot3::spawnsound() { spawn_at(*this, "Shoot3", sound, "sound", soundSpawn, "soundSpawn", told_); }

SG_COMPONENT(Shoot2);
SG_COMPONENT(Shoot3);

}  // namespace sg
