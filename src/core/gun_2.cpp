#include "core/gun_2.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/kits/pool/object_pool.hpp"
#include "platform/kits/touch/touch_input.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

namespace {
/// Fade into a clip the state machine starts, seconds.
constexpr float kClipFade = 0.5f;
/// Normalized "Bolt" time at which the cartridge is chambered.
constexpr float kBoltDone = 0.9f;
/// Normalized "Reload" time at which the magazine is full.
constexpr float kReloadDone = 0.8f;
/// View kicks while zoomed, degrees: as the bolt starts, and every frame while it is drawn.
constexpr float kBoltStartKick = 0.2f;
constexpr float kBoltDrawnKick = 0.1f;
/// Spread and offset unit: thousandths of the forward vector.
constexpr float kAimUnit = 0.001f;
/// How far the model sinks when it is (re)drawn, units, and where it settles above its rest, units.
constexpr float kDrawDepth = 1.0f;
constexpr float kSettleHeight = 0.03f;
/// Easing factors of the model toward its rest pose, per second of physics step.
constexpr float kPositionEase = 4.0f;
constexpr float kRotationEase = 3.0f;
/// The model rolls this many degrees per unit of sideways movement.
constexpr float kMoveRoll = 7.0f;
/// The scope overlay covers a square this many screen heights wide.
constexpr float kScopeSide = 1.8f;
/// The crosshair's opacity.
constexpr float kCrosshairAlpha = 0.8f;
/// The label style the scope view leaves behind for later labels of the pass.
constexpr int kScopeLabelSize = 24;
/// Most bullets one shot spawns: a larger `BulletNum` is a typo that would stall the frame.
constexpr int kMaxBulletsPerShot = 1000;

/// Normalized interpolation between two rotations (the shorter way round).
Quat nlerp(Quat a, Quat b, float t) {
  if (dot(a, b) < 0) b = Quat{-b.x, -b.y, -b.z, -b.w};
  return Quat{lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t), lerp(a.w, b.w, t)}.normalized();
}
}  // namespace

void Gun_2::describe(ClassBuilder<Gun_2>& c) {
  c.action(kFireMessage, &Gun_2::Shoot)
      .action("Zoom", &Gun_2::Zoom)
      .action(kZoomMessage, &Gun_2::ZoomToggle)
      .action("ZoomDelta", &Gun_2::ZoomDelta)
      .action(kReloadMessage, &Gun_2::Reload)
      // Controls pass the offset as text "x y" and the switch as 0 or 1 (action arguments are scalars).
      .action("OffsetAdjust", &Gun_2::offset_adjust_text)
      .action("SetActive", &Gun_2::set_active_flag);
}

void Gun_2::lower_model() {
  // One unit down along the world's up axis, expressed in the parent's frame.
  Transform& t = transform();
  Vec3 down = t.parent() ? t.parent()->inverse_transform_direction(Vec3::up()) : Vec3::up();
  t.set_local_position(positionTemp - down * kDrawDepth);
}

void Gun_2::on_created() {
  rotationTemp = transform().local_rotation();
  positionTemp = transform().local_position();
  lower_model();
}

void Gun_2::on_first_frame() {
  ClipPlayer* anim = player();
  if (anim) anim->animate_off_screen = true;
  FPSmotor = Handle<FirstPersonRig>(transform().root().object().get_in_children<FirstPersonRig>(true));
  Zooming = false;
  audiosource = Handle<AudioSource>(get<AudioSource>());
  if (Camera* cam = NormalCamera.get()) fovTemp = cam->field_of_view;
  AmmoIn = std::min(AmmoIn, 1);

  // The view camera and the clip player with its clips are parts of a working rifle: say which is
  // missing, once, and keep running with what there is. (An empty zoom list is allowed: zooming
  // then keeps the view.)
  auto say = [this](const std::string& what) { game().log().log(where() + what); };
  if (!NormalCamera) say("no view camera (NormalCamera): it cannot fire or zoom");
  if (!anim) {
    say("no animation player (ClipPlayer): the rifle stays idle");
  } else {
    if (!anim->has_clip(IdlePose)) say("the animation player has no clip \"" + IdlePose + "\"");
    if (!anim->has_clip(ShootPose)) say("the animation player has no clip \"" + ShootPose + "\"");
    if (!anim->has_clip(BoltPose))
      say("the animation player has no clip \"" + BoltPose + "\": the bolt cycles without it");
    if (!anim->has_clip(ReloadPose))
      say("the animation player has no clip \"" + ReloadPose + "\": reloads happen without it");
  }
  if (BulletNum > kMaxBulletsPerShot)
    say("BulletNum " + std::to_string(BulletNum) + " is more than " + std::to_string(kMaxBulletsPerShot) +
        " bullets a shot: each shot fires " + std::to_string(kMaxBulletsPerShot));
  if (Spread < 0) say("Spread " + std::to_string(Spread) + " is negative: shots fly without spread");
  if (ClipSize < 0) say("ClipSize " + std::to_string(ClipSize) + " is negative: reloads fill nothing");
}

std::string Gun_2::where() const { return "Gun_2 on '" + object().path() + "': "; }

void Gun_2::set_state(int s) {
  int from = gunState;
  gunState = s;
  if (from != s)
    if (auto& hook = game().shared<RifleEvents>().state_changed) hook(*this, from, s);
}

void Gun_2::start_clip(ClipPlayer& anim, const std::string& name) {
  if (!anim.has_clip(name)) return;
  anim.set_current_clip(name);
  anim.cross_fade(name, kClipFade);
}

void Gun_2::play_sound(const AudioClipRef& clip) {
  AudioSource* src = audiosource.get();
  if (clip && src) src->play_one_shot(clip);
}

void Gun_2::kick(float degrees) {
  if (FirstPersonRig* rig = FPSmotor.get(); rig && Zooming) rig->set_view_kick(degrees);
}

void Gun_2::on_frame() {
  FirstPersonRig* rig = FPSmotor.get();
  Camera* cam = NormalCamera.get();
  if (HideGunWhileZooming && rig && cam && cam->enabled()) rig->show_gun(!Zooming);

  ClipPlayer* anim = player();
  if (!anim || !Active) return;
  run_state(*anim);

  if (rig) rig->SensitivityX = rig->SensitivityY = Zooming ? MouseSensitiveZoom : MouseSensitive;

  if (cam) {
    float target = cam->field_of_view;
    if (!Zooming) {
      target = fovTemp;
    } else if (!ZoomFOVLists.empty()) {
      float z =
          ZoomFOVLists[static_cast<size_t>(std::clamp<int>(IndexZoom, 0, int(ZoomFOVLists.size()) - 1))];
      MouseSensitiveZoom = zoomed_sensitivity(MouseSensitive, z);
      target = z;
    }
    cam->field_of_view = ease_fov(cam->field_of_view, target);
  }

  if (AudioSource* src = audiosource.get()) src->pitch = gun_pitch(game().time().time_scale);
}

void Gun_2::run_state(ClipPlayer& anim) {
  // A clip that is missing (or has no length) counts as played through: the step it paces finishes
  // without the animation instead of waiting for a time that never comes.
  auto played = [&](const std::string& clip, float past) {
    const ClipState* s = anim.state(clip);
    return !s || s->length() <= 0 || s->normalized_time() > past;
  };
  switch (gunState) {
    case kGunReady:
      if (AmmoIn > 0) break;
      if (Clip <= 0) {
        set_state(kGunReloadAsked);
        break;
      }
      start_clip(anim, BoltPose);
      kick(kBoltStartKick);
      play_sound(SoundBoltStart);
      --Clip;
      set_state(kGunBolting);
      break;
    case kGunCooling:
      if (game().time().time >= cooldowntime + CooldownTime) set_state(kGunReady);
      break;
    case kGunBolting:
      if (played(BoltPose, BoltTime)) {
        boltout = true;
        kick(kBoltDrawnKick);
      }
      if (played(BoltPose, kBoltDone)) {
        AmmoIn = 1;
        set_state(kGunReady);
        anim.cross_fade(IdlePose);
        play_sound(SoundBoltEnd);
      }
      break;
    case kGunReloadAsked:
      if (AmmoPack <= 0 && !InfinityAmmo) {
        set_state(kGunReady);
        break;
      }
      start_clip(anim, ReloadPose);
      set_state(kGunReloading);
      Zooming = false;
      play_sound(SoundReloadStart);
      if (anim.has_clip(ReloadPose)) break;
      [[fallthrough]];  // without the clip the reload is done at once
    case kGunReloading:
      if (anim.has_clip(ReloadPose) && anim.current_clip() != ReloadPose) start_clip(anim, ReloadPose);
      if (played(ReloadPose, kReloadDone)) {
        // A negative capacity holds nothing (and would grow the reserve).
        int room = std::max(ClipSize, 0);
        if (InfinityAmmo) {
          Clip = room;
        } else {
          Clip = std::min(AmmoPack, room);
          AmmoPack = AmmoPack < room ? 0 : AmmoPack - room;
        }
        set_state(kGunReady);
        if (Clip > 0) {
          anim.cross_fade(IdlePose);
          play_sound(SoundReloadEnd);
        }
      }
      break;
    default:
      break;  // an unknown state does nothing; the rest of the frame goes on
  }
}

void Gun_2::Shoot() {
  double now = game().time().time;
  if (!Active || !(now > timefire + FireRate) || gunState != kGunReady || AmmoIn <= 0) return;
  if (FPSmotor && SoundGunFire && audiosource) audiosource->play_one_shot(SoundGunFire);
  if (auto& hook = game().shared<RifleEvents>().shot) hook(*this);

  Camera* cam = NormalCamera.get();
  // Negated, the int minimum has no value: a negative spread counts as none (logged at first frame).
  int spread = std::max(Spread, 0);
  int bullets = std::min(BulletNum, kMaxBulletsPerShot);
  for (int i = 0; i < bullets && Bullets && cam; ++i) {
    const Screen& screen = screen_of(game());
    Vec3 origin = cam->screen_to_world({float(screen.width / 2), float(screen.height / 2), 0});
    SceneObject* bullet = pool_of(game()).acquire(Bullets, origin, cam->transform().rotation());
    Random& rnd = game().random();
    int rx = rnd.range(-spread, spread), ry = rnd.range(-spread, spread), rz = rnd.range(-spread, spread);
    Vec3 aim = Vec3{float(rx) + Offset.x, float(ry) + Offset.y, float(rz)} * kAimUnit;
    if (bullet) bullet->transform().set_forward(cam->transform().forward() + aim);
  }

  boltout = false;
  if (ClipPlayer* anim = player()) {
    anim->stop();
    anim->play(ShootPose);
  }
  timefire = cooldowntime = now;

  auto run_dry = [&] {
    if (SceneObject* o = EnibnoAmmo.get()) o->set_active(true);
    set_state(kGunReloadAsked);
  };
  // Ammunition first, so whoever hears of the state change sees the count it goes with.
  if (!SemiAuto) {
    --AmmoIn;
    set_state(kGunCooling);
  } else if (Clip <= 0) {
    run_dry();
  } else {
    AmmoIn = 1;
    if (--Clip == 0) run_dry();
  }
}

void Gun_2::ZoomToggle() {
  if (IndexZoom >= static_cast<int>(ZoomFOVLists.size()) - 1) {
    Zooming = false;
    IndexZoom = 0;
    return;
  }
  Zooming = true;
  ++IndexZoom;
}

void Gun_2::ZoomDelta(int plus) {
  if (!Active) return;
  // Compared before stepping, so an index at either end of the int range cannot wrap.
  int top = std::max(static_cast<int>(ZoomFOVLists.size()) - 1, 0);
  if (plus > 0)
    IndexZoom = IndexZoom < top ? IndexZoom + 1 : top;
  else
    IndexZoom = IndexZoom > 0 ? IndexZoom - 1 : 0;
}

void Gun_2::Reload() {
  if (gunState != kGunReady) return;
  AmmoIn = 0;
  Clip = 0;
  set_state(kGunReloadAsked);
}

void Gun_2::OffsetAdjust(Vec2 adj) {
  // The offset reaches every bullet's direction: a value that is not a number, or that would take
  // the offset past the float range, is refused whole.
  Vec2 sum = Offset + adj;
  if (!std::isfinite(sum.x) || !std::isfinite(sum.y)) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g)", double(adj.x), double(adj.y));
    game().log().log(where() + "OffsetAdjust refuses " + buf + ": the offset must stay a finite number");
    return;
  }
  Offset = sum;
}

void Gun_2::offset_adjust_text(std::string adj) {
  Vec2 v;
  if (std::sscanf(adj.c_str(), "%f %f", &v.x, &v.y) != 2) {
    game().log().log(where() + "OffsetAdjust needs \"x y\", got \"" + adj + "\"");
    return;
  }
  OffsetAdjust(v);
}

void Gun_2::SetActive(bool active) {
  Active = active;
  object().set_active(active);
  Zooming = false;
  IndexZoom = 0;
  lower_model();
  if (Camera* cam = NormalCamera.get()) cam->field_of_view = fovTemp;
}

void Gun_2::on_physics_step() {
  FirstPersonRig* rig = FPSmotor.get();
  if (!rig || !Active) return;
  float dt = game().time().physics_step;
  Transform& t = transform();
  Vec3 target = positionTemp + Vec3{0, kSettleHeight, 0};
  Vec3 p = t.local_position();
  float k = kPositionEase * dt;
  t.set_local_position(p + (target - p) * k);

  Vec3 rest = rotationTemp.to_euler();
  Vec2 turn = rig->view_rotation_change();
  Quat aim = Quat::euler(rest.x + turn.x, rest.y + turn.y, rest.z + kMoveRoll * rig->movement_direction().x);
  t.set_local_rotation(nlerp(t.local_rotation(), aim, kRotationEase * dt));
}

bool Gun_2::view_is_rifles() const {
  const Camera* cam = NormalCamera.get();
  return cam && cam->enabled();
}

void Gun_2::on_gui() {
  if (!Active || !view_is_rifles()) return;
  Gui& gui = gui_of(game());
  const Screen& screen = screen_of(game());
  float w = float(screen.width), h = float(screen.height);
  const bool keep_under = gui.under_ui;
  gui.under_ui = true;  // the scope and crosshair are the view's: the HUD and screens stay in front
  if (Zooming && CrosshairZoom) {
    float side = kScopeSide * h;
    gui.draw_texture(Rect{w * 0.5f - side * 0.5f, h * 0.5f - side * 0.5f, side, side}, CrosshairZoom);
    gui.skin().label.font_size = kScopeLabelSize;
    gui.skin().label.text_color = Color{0, 0, 0, 1};
  } else if (!Zooming && CrosshairImg) {
    gui.color = Color{1, 1, 1, kCrosshairAlpha};
    float tw = float(CrosshairImg->width), th = float(CrosshairImg->height);
    gui.draw_texture(Rect{w * 0.5f - tw * 0.5f, h * 0.5f - th * 0.5f, tw, th}, CrosshairImg);
    gui.color = Color::white();
  }
  gui.under_ui = keep_under;
}

SG_COMPONENT(Gun_2);

}  // namespace sg
