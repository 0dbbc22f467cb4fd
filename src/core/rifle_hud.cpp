#include "core/rifle_hud.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/bullet.hpp"
#include "platform/kits/bullettime/action_bullet.hpp"
#include "platform/kits/bullettime/bullet_hitter.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// The HUD is laid out for a screen this many pixels high and scaled to the real one.
constexpr float kLayoutHeight = 720;
/// Where the ammunition line sits: from the top left corner, layout pixels.
constexpr float kAmmoLeft = 20, kAmmoTop = 14, kLineWidth = 720;
/// The shadow behind HUD text, layout pixels down and right.
constexpr float kShadow = 2;
/// The hit marker: four diagonal arms of dots around the centre, layout pixels.
constexpr float kMarkerInner = 12, kMarkerDot = 4;
constexpr int kMarkerDots = 4;
/// The hit line sits this far below the centre, layout pixels.
constexpr float kHitLineBelow = 110;
/// GUI depth of the HUD: in front of the scope overlay (lower is in front).
constexpr int kHudDepth = -10;
constexpr Color kTargetRed{1, 0.15f, 0.1f, 1};
/// The tint the muzzle flash casts over the scope view.
constexpr Color kScopeFlash{1, 0.85f, 0.5f, 0.35f};
}  // namespace

void RifleHud::on_created() {
  shot_listener_ = game().shared<RifleEvents>().shot.add([this](const Gun_2& g) { shot(g); });
  hit_listener_ =
      game().shared<BulletEvents>().hit.add([this](const Component& b, const RaycastHit& h) { hit(b, h); });
  if (SceneObject* flash = MuzzleFlash.get()) flash->set_active(false);
  white_ = assets_of(game()).ref<Texture>("builtin:white");
}

void RifleHud::on_destroyed() {
  game().shared<RifleEvents>().shot.remove(shot_listener_);
  game().shared<BulletEvents>().hit.remove(hit_listener_);
}

void RifleHud::shot(const Gun_2& gun) {
  if (&gun != Rifle.get() || !active_and_enabled()) return;
  if (SceneObject* flash = MuzzleFlash.get()) {
    flash->set_active(true);
    flash_until_ = game().time().time + FlashTime;
  }
  if (FirstPersonRig* rig = gun.FPSmotor.get()) rig->set_view_kick(ShotKick);
}

bool is_target(const Component& bullet, const SceneObject& struck) {
  if (struck.get<BulletHitter>()) return true;
  if (const auto* tracked = dynamic_cast<const ActionBullet*>(&bullet)) {
    std::optional<Name> message = Name::known(tracked->damageMessage);
    return message && struck.handles(*message, true);
  }
  return struck.handles(Name(kDamageMessage));
}

void RifleHud::hit(const Component& bullet, const RaycastHit& h) {
  Gun_2* gun = Rifle.get();
  if (!gun || !active_and_enabled()) return;
  hit_time_ = game().time().time;
  const SceneObject* struck = h.collider ? &h.collider->object() : nullptr;
  hit_what_ = struck ? struck->name() : "?";
  hit_target_ = struck && is_target(bullet, *struck);
  Vec3 from = gun->NormalCamera ? gun->NormalCamera->transform().position() : gun->transform().position();
  hit_distance_ = distance(from, h.point);
}

void RifleHud::on_frame() {
  if (flash_until_ >= 0 && game().time().time >= flash_until_) {
    flash_until_ = -1;
    if (SceneObject* flash = MuzzleFlash.get()) flash->set_active(false);
  }
}

std::string RifleHud::ammo_text() const {
  char buf[kAmmoTextRoom];
  return std::string(ammo_text(buf));
}

std::string_view RifleHud::ammo_text(char (&buf)[kAmmoTextRoom]) const {
  const Gun_2* g = Rifle.get();
  if (!g) return {};
  char reserve[16];
  if (g->InfinityAmmo)
    std::snprintf(reserve, sizeof reserve, "unlimited");
  else
    std::snprintf(reserve, sizeof reserve, "%d", g->AmmoPack);
  bool empty = g->AmmoIn <= 0 && g->Clip <= 0 && g->AmmoPack <= 0 && !g->InfinityAmmo;
  const char* bolt = g->gunState == kGunBolting ? "   (bolt)" : "";
  const char* note = empty                                                            ? "   (empty)"
                     : g->gunState == kGunReloadAsked || g->gunState == kGunReloading ? "   (reloading)"
                                                                                      : "";
  int n = std::snprintf(buf, sizeof buf, "Chamber %d   Magazine %d/%d   Reserve %s%s%s", g->AmmoIn, g->Clip,
                        g->ClipSize, reserve, bolt, note);
  return {buf, std::min(static_cast<size_t>(std::max(n, 0)), sizeof buf - 1)};
}

std::string RifleHud::hit_text() const {
  std::string line;
  hit_text(line);
  return line;
}

void RifleHud::hit_text(std::string& out) const {
  out.clear();
  if (hit_what_.empty() || game().time().time - hit_time_ > HitTextTime) return;
  if (!hit_target_) {
    out = "MISS";
    return;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "HIT  %.1f m", double(hit_distance_));
  out = buf;
}

bool RifleHud::marker_shown() const { return game().time().time - hit_time_ <= HitMarkerTime; }

void RifleHud::on_gui() {
  // The HUD is the rifle's view's: a staged shot is shown clean, and the HUD comes back with the view.
  if (!Visible || !Rifle || !Rifle->view_is_rifles()) return;
  Gui& gui = gui_of(game());
  const Screen& screen = screen_of(game());
  float w = float(screen.width), h = float(screen.height), u = h / kLayoutHeight;
  int keep_depth = gui.depth;
  Color keep_color = gui.color;
  const bool keep_under = gui.under_ui;
  gui.depth = kHudDepth;
  gui.under_ui = true;  // beneath the screens of the UI, as the rifle's own view is

  GuiStyle style;
  style.font_size = std::max(1, static_cast<int>(std::lround(float(FontSize) * u)));
  auto shadowed = [&](Rect r, std::string_view text, Color c) {
    style.text_color = Color{0, 0, 0, 0.85f * c.a};
    gui.label(Rect{r.x + kShadow * u, r.y + kShadow * u, r.width, r.height}, text, style);
    style.text_color = c;
    gui.label(r, text, style);
  };
  float line_h = float(style.font_size) * 1.5f;
  char ammo[kAmmoTextRoom];
  shadowed(Rect{kAmmoLeft * u, kAmmoTop * u, kLineWidth * u, line_h}, ammo_text(ammo), Color::white());

  // Under the scope the rifle (and its flash) is hidden: the flash lights the whole view instead.
  if (flash_until_ >= 0 && Rifle->Zooming) {
    gui.color = kScopeFlash;
    gui.draw_texture(Rect{0, 0, w, h}, white_);
    gui.color = keep_color;
  }

  float since = float(game().time().time - hit_time_);
  if (marker_shown()) {
    Color c = hit_target_ ? kTargetRed : Color::white();
    c.a = 1 - 0.6f * since / std::max(HitMarkerTime, 1e-3f);  // fades as it goes
    gui.color = c;
    float dot = kMarkerDot * u;
    for (int sx : {-1, 1})
      for (int sy : {-1, 1})
        for (int k = 0; k < kMarkerDots; ++k) {
          float r = (kMarkerInner + float(k) * kMarkerDot) * u;
          gui.draw_texture(
              Rect{w * 0.5f + float(sx) * r - dot * 0.5f, h * 0.5f + float(sy) * r - dot * 0.5f, dot, dot},
              white_);
        }
    // With shape markers a target's hit is also boxed, so it is told from a miss without its colour.
    if (hit_target_ && screen_of(game()).shape_markers) {
      float half = (kMarkerInner + float(kMarkerDots + 1) * kMarkerDot) * u;
      float line = dot * 0.75f;
      float x0 = w * 0.5f - half, y0 = h * 0.5f - half, side = 2 * half;
      for (Rect edge : {Rect{x0, y0, side, line}, Rect{x0, y0 + side - line, side, line},
                        Rect{x0, y0, line, side}, Rect{x0 + side - line, y0, line, side}})
        gui.draw_texture(edge, white_);
    }
    gui.color = keep_color;
  }
  hit_text(hit_line_);
  if (const std::string& line = hit_line_; !line.empty()) {
    style.alignment = TextAnchor::UpperCenter;
    Color c = hit_target_ ? kTargetRed : Color::white();
    shadowed(Rect{w * 0.5f - kLineWidth * u * 0.5f, h * 0.5f + kHitLineBelow * u, kLineWidth * u, line_h},
             line, c);
  }
  gui.depth = keep_depth;
  gui.under_ui = keep_under;
}

SG_COMPONENT(RifleHud);

}  // namespace sg
