#include "platform/presentation/ui.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/input/key_names.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/runtime/game.hpp"

namespace sg {

// ----- Layout

namespace {
/// One axis of an element's rectangle inside its parent's span [start, start + length).
void place_axis(float start, float length, float amin, float amax, float pos, float size, float pivot,
                float omin, float omax, float& out_start, float& out_length) {
  // Equal anchors give a fixed size around one point. With a span of 800 from 0, anchor 0.5,
  // position 10, size 100 and pivot 0.5, the start is 400 + 10 - 50 = 360.
  if (amin == amax) {
    out_length = size;
    out_start = start + amin * length + pos - pivot * size;
  } else {
    // Different anchors stretch the element. Anchors 0 and 1 with offsets 20 and -20 in a span of
    // 800 give 20 to 780, length 760; ends that cross give length 0.
    float a = start + amin * length + omin, b = start + amax * length + omax;
    out_start = a, out_length = std::max(0.0f, b - a);
  }
}
}  // namespace

ViewRect UiElement::screen_rect() const {
  ViewRect parent;
  const UiElement* up = nullptr;
  if (Transform* p = transform().parent()) up = p->object().get_in_parent<UiElement>();
  const Screen& s = screen_of(game());
  if (up)
    parent = up->screen_rect();
  else
    parent = {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
  const float k = s.ui_scale();  // the fields are pixels of the reference screen
  // The element's own transform moves it by its local position (reference pixels) and scales its
  // size: what an animator's clip animates on the HUD (a label that slides or grows in).
  const Vec3 moved = transform().local_position(), scaled = transform().local_scale();
  ViewRect r;
  place_axis(parent.x, parent.width, anchor_min.x, anchor_max.x, (position.x + moved.x) * k,
             size.x * scaled.x * k, pivot.x, offset_min.x * k, offset_max.x * k, r.x, r.width);
  place_axis(parent.y, parent.height, anchor_min.y, anchor_max.y, (position.y + moved.y) * k,
             size.y * scaled.y * k, pivot.y, offset_min.y * k, offset_max.y * k, r.y, r.height);
  if (anchor_min.x != anchor_max.x) r.x += moved.x * k;  // a stretched axis slides too
  if (anchor_min.y != anchor_max.y) r.y += moved.y * k;
  return r;
}

bool UiElement::contains(Vec2 p) const { return screen_rect().contains(p); }

void UiElement::on_enabled() { ui_of(game()).add(this); }
void UiElement::on_disabled() { ui_of(game()).remove(this); }

// ----- Elements

std::string_view Label::shown() const {
  if (!rich_text) return text;
  if (!shown_rich_ || shown_from_ != text) {
    strip_rich_text(text, shown_);
    shown_from_ = text;
    shown_rich_ = true;
  }
  return shown_;
}

namespace {
// Starts an entry as new, keeping the room of its texts.
void begin_draw(UiDraw& d, const UiElement& e, UiDraw::Kind kind, Color color) {
  std::string text = std::move(d.text), fill_method = std::move(d.fill_method);
  d = UiDraw{};
  text.clear(), fill_method.clear();
  d.text = std::move(text), d.fill_method = std::move(fill_method);
  d.kind = kind;
  d.element = &e;
  d.rect = e.screen_rect();
  d.color = color;
}
}  // namespace

void Label::draw(UiDraw& d) const {
  begin_draw(d, *this, UiDraw::Kind::Label, color);
  // Its text grows with its transform's scale (an announcement growing in); shrunk away, none shows.
  const float grown = transform().local_scale().y;
  if (grown >= kSmallestShownScale) d.text = shown();
  d.font_size =
      std::max(1, static_cast<int>(std::lround(static_cast<float>(font_size) * grown *
                                               screen_of(game()).ui_scale() * screen_of(game()).text_scale)));
  d.font = font.get();
  if (!parse_alignment(alignment, d.alignment)) d.alignment = TextAnchor::MiddleCenter;
}

void Image::draw(UiDraw& d) const {
  begin_draw(d, *this, UiDraw::Kind::Image, color);
  d.texture = sprite.get();
  d.fill_method = fill_method;
  d.fill = clamp01(fill_amount);
}

void Button::draw(UiDraw& d) const {
  Color c = interactable ? color : disabled_color;
  if (pressed_ && interactable) c = {c.r * 0.78f, c.g * 0.78f, c.b * 0.78f, c.a};  // pressed look
  begin_draw(d, *this, UiDraw::Kind::Button, c);
  d.text = text;
}

void Button::pointer_up(Vec2, bool inside) {
  bool was = pressed_;
  // Cleared before click(), so an action that runs from it finds the button already released.
  pressed_ = false;
  if (was && inside) click();
}

namespace {
/// The argument text as the most specific message argument: a whole number, a number, or text.
MessageArg parse_argument(const std::string& s) {
  if (s.empty()) return {};
  int i = 0;
  auto [pi, ei] = std::from_chars(s.data(), s.data() + s.size(), i);
  // The whole text must be consumed. "12" gives the integer 12, "1.5" stops at the point and
  // becomes a float, and "12abc" stays text. "3000000000" overflows a 32-bit int and becomes a
  // float.
  if (ei == std::errc() && pi == s.data() + s.size()) return i;
  float f = 0;
  auto [pf, ef] = std::from_chars(s.data(), s.data() + s.size(), f);
  if (ef == std::errc() && pf == s.data() + s.size()) return f;
  return s;
}
}  // namespace

void Button::on_first_frame() {
  if (!key.empty() && !is_key_name(key))
    game().log().log("Button " + object().path() + ": key \"" + key +
                     "\" is no key name; the key clicks nothing");
}

void Button::click() {
  if (!interactable || !active_and_enabled()) return;
  ++clicks_;
  if (click_volume > 0) {
    // Heard where the listener stands, so it sounds the same in every scene; played before the
    // action, which may leave the scene.
    AudioSystem& audio = audio_of(game());
    if (!click_) click_ = click_sound ? click_sound : assets_of(game()).ref<AudioClip>("builtin:click");
    const AudioListener* l = audio.listener();
    audio.start(nullptr, click_, 1, std::min(click_volume, 1.0f), false, true,
                l ? l->transform().position() : Vec3{});
  }
  if (!action.empty()) make_call(*this, UiCall{target, component, action, argument});
  for (const UiCall& c : then) make_call(*this, c);
}

void make_call(const Component& from, const UiCall& call) {
  const std::string& cls = call.component;
  const std::string& name = call.action;
  const std::string& arg_text = call.argument;
  Game& game = from.game();
  std::string who = from.class_info().name + " " + from.object().path();
  SceneObject* t = call.target.get();
  if (!t) {
    game.log().log(who + ": its target is not set or gone");
    return;
  }
  MessageArg arg = parse_argument(arg_text);
  if (cls.empty()) {
    t->send_message(name, arg);
    return;
  }
  for (auto& c : t->components()) {
    if (c->class_info().name != cls) continue;
    const ActionInfo* a = c->class_info().action(Name(name));
    if (!a) {
      game.log().log(who + ": " + cls + " has no action \"" + name + "\"");
      return;
    }
    if (a->arg_type == "string") arg = arg_text;  // a text argument stays text even if it reads as a number
    if (a->arg_type == "object") arg = game.find(arg_text);
    a->invoke(*c, arg);
    return;
  }
  game.log().log(who + ": no " + cls + " on " + t->path());
}

std::optional<Resolver<UiCall>> FieldCodec<UiCall>::decode(const Value& v, DecodeContext& ctx,
                                                           std::string& expected) {
  auto shape = [&expected] {
    expected =
        "a call {\"target\": {\"ref\": \"Path/To/Object\"}, \"action\": \"Name\"} (with \"component\" and "
        "\"argument\" texts if wanted)";
    return std::nullopt;
  };
  if (!v.is_map()) return shape();
  UiCall plain;
  const Value* target = nullptr;
  for (const auto& [k, x] : v.members) {
    if (k == "target") {
      target = &x;
      continue;
    }
    std::string* text = k == "component"  ? &plain.component
                        : k == "action"   ? &plain.action
                        : k == "argument" ? &plain.argument
                                          : nullptr;
    if (!text || !x.is_string()) return shape();
    *text = x.text;
  }
  if (!target || plain.action.empty()) return shape();
  auto to = FieldCodec<Handle<SceneObject>>::decode(*target, ctx, expected);
  if (!to) return std::nullopt;
  return [to = std::move(*to), plain](const BuildContext& b) {
    UiCall c = plain;
    c.target = to(b);
    return c;
  };
}

Value FieldCodec<UiCall>::encode(const UiCall& c) {
  Value v = Value::map({{"target", FieldCodec<Handle<SceneObject>>::encode(c.target)}});
  if (!c.component.empty()) v.members.emplace_back("component", Value::of(c.component));
  v.members.emplace_back("action", Value::of(c.action));
  if (!c.argument.empty()) v.members.emplace_back("argument", Value::of(c.argument));
  return v;
}

void Slider::set_value(float v) {
  // The limits may be configured in reverse, and std::clamp requires its lower bound not to exceed
  // the upper.
  float lo = std::min(min_value, max_value), hi = std::max(min_value, max_value);
  v = std::clamp(v, lo, hi);
  value = whole_numbers ? std::round(v) : v;
}

float Slider::normalized_value() const {
  float span = max_value - min_value;
  // Reversed limits work because both signs flip: from 10 to 0, value 7.5 gives -2.5 / -10 = 0.25.
  // A zero span gives 0 instead of a division by zero.
  return span != 0 ? clamp01((value - min_value) / span) : 0.0f;
}

void Slider::pointer_drag(Vec2 p) {
  if (!interactable) return;
  ViewRect r = screen_rect();
  // With the slider at x 100 and 200 wide, a pointer at 150 gives 0.25, which is 2 in a range of 0
  // to 8. Beyond the ends it stays at the limit.
  float t = r.width > 0 ? clamp01((p.x - r.x) / r.width) : 0.0f;
  set_value(min_value + t * (max_value - min_value));
}

void Slider::draw(UiDraw& d) const {
  begin_draw(d, *this, UiDraw::Kind::Slider, color);
  d.fill = normalized_value();
}

// ----- The UI model

UiSystem::UiSystem(Game& game) : game_(game) {}
UiSystem::~UiSystem() = default;

UiSystem& ui_of(Game& game) { return game.system_service<UiSystem>(); }

void UiSystem::add(UiElement* e) {
  if (std::find(elements_.begin(), elements_.end(), e) == elements_.end())
    elements_.push_back(e), order_dirty_ = true;
}

void UiSystem::remove(UiElement* e) {
  std::erase(elements_, e);
  // Dropped here as well, so the sorted list keeps no stale pointer. The others keep their
  // relative order, so no new sort is needed.
  std::erase(ordered_, e);
}

const std::vector<UiElement*>& UiSystem::ordered() {
  if (!order_dirty_) return ordered_;
  // Hierarchy order: the front layer after the rest, then the root's place among the roots, then
  // each sibling index down the path.
  std::erase_if(front_, [](const Handle<SceneObject>& h) { return !h.get(); });
  auto key = [&](const UiElement* e) {
    std::vector<size_t> k;
    const Transform* t = &e->transform();
    for (; t->parent(); t = t->parent()) k.push_back(t->sibling_index());
    const auto& roots = game_.roots();
    k.push_back(static_cast<size_t>(std::find(roots.begin(), roots.end(), &t->object()) - roots.begin()));
    k.push_back(in_front(&t->object()) ? 1 : 0);
    std::reverse(k.begin(), k.end());
    return k;
  };
  std::vector<std::pair<std::vector<size_t>, UiElement*>> keyed;
  keyed.reserve(elements_.size());
  for (UiElement* e : elements_) keyed.emplace_back(key(e), e);
  std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
  ordered_.clear();
  for (auto& [k, e] : keyed) ordered_.push_back(e);
  order_dirty_ = false;
  return ordered_;
}

bool UiSystem::in_front(const SceneObject* root) const {
  return std::any_of(front_.begin(), front_.end(),
                     [root](const Handle<SceneObject>& h) { return h.get() == root; });
}

bool UiSystem::in_front(const UiElement& e) const {
  const Transform* t = &e.transform();
  while (t->parent()) t = t->parent();
  return in_front(&t->object());
}

void UiSystem::set_front(SceneObject& root, bool front) {
  std::erase_if(front_, [&](const Handle<SceneObject>& h) { return !h.get() || h.get() == &root; });
  if (front) front_.emplace_back(&root);
  order_dirty_ = true;
}

bool UiSystem::front_at(Vec2 p) {
  if (front_.empty()) return false;
  UiElement* e = hit_test(p);
  return e && in_front(*e);
}

UiElement* UiSystem::hit_test(Vec2 p) {
  const auto& list = ordered();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->raycast_target && (*it)->active_and_enabled() && (*it)->contains(p)) return *it;
  return nullptr;
}

bool UiSystem::pointer_over_ui() {
  return covered_ || hit_test(primary_pointer(game_.input()).position) != nullptr;
}

bool UiSystem::view_covered() {
  const Screen& s = screen_of(game_);
  return covered_ || hit_test({static_cast<float>(s.width) / 2, static_cast<float>(s.height) / 2}) != nullptr;
}

namespace {
/// The element a press on `hit` belongs to: `hit` when it takes presses, else the nearest element
/// above it that does (a button's caption label is part of the button), else none.
UiElement* press_owner(UiElement* hit) {
  for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent())
    for (const auto& c : t->object().components())
      if (auto* e = dynamic_cast<UiElement*>(c.get()); e && e->interactive() && e->active_and_enabled())
        return e;
  return nullptr;
}
}  // namespace

std::optional<bool> UiSystem::began_on_ui(int finger) const {
  if (began_at_ != game_.time().real_time) return std::nullopt;
  for (auto [f, on_ui] : began_)
    if (f == finger) return on_ui;
  return std::nullopt;
}

void UiSystem::input_received() {
  Input& in = game_.input();
  // Who owns each new press is judged before any is routed: a click may close the screen it hit.
  began_.clear();
  began_at_ = game_.time().real_time;
  if (in.pointer_button_down(0))
    began_.emplace_back(-1, covered_ || hit_test(in.pointer_pressed_at()) != nullptr);
  for (const Touch& t : in.touches())
    if (t.began)
      began_.emplace_back(t.finger_id, covered_ || hit_test(t.position - t.delta_position) != nullptr);
  if (covered_) {
    // A press under the cover reaches nothing; one held from before lets go without a click.
    if (UiElement* x = pressed_.get()) x->pointer_up(primary_pointer(in).position, false);
    pressed_.reset();
    return;
  }

  PrimaryPointer p = primary_pointer(in);
  if (p.down) {
    pressed_ = press_owner(hit_test(p.position));
    if (UiElement* x = pressed_.get()) x->pointer_down(p.position);
  } else if (UiElement* x = pressed_.get(); x && p.held && !p.up) {
    x->pointer_drag(p.position);
  }
  if (UiElement* x = pressed_.get(); x && p.up) {
    pressed_.reset();
    x->pointer_up(p.position, x->active_and_enabled() && x->contains(p.position));
  }
  if (!in.any_key_down()) return;
  const auto& list = ordered();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    auto* b = dynamic_cast<Button*>(*it);
    if (!b || b->key.empty() || !b->interactable || !b->active_and_enabled() || !in.key_down(b->key))
      continue;
    ViewRect r = b->screen_rect();
    if (hit_test({r.x + r.width / 2, r.y + r.height / 2}) != b) continue;  // covered: a tap would miss it
    in.take_key_down(Name(b->key));  // before the click: the action may change the UI's lists
    b->click();
    return;
  }
}

void UiSystem::draw_scene() {
  // The entries are drawn into in place, and those this frame does not need wait in `spare_`, so a
  // frame that draws what the last one drew allocates nothing.
  size_t n = 0;
  for (UiElement* e : ordered()) {
    if (!e->active_and_enabled()) continue;
    if (n == list_.size()) {
      if (spare_.empty()) {
        list_.emplace_back();
      } else {
        list_.push_back(std::move(spare_.back()));
        spare_.pop_back();
      }
    }
    e->draw(list_[n]);
    list_[n++].front = !front_.empty() && in_front(*e);
  }
  while (list_.size() > n) {
    spare_.push_back(std::move(list_.back()));
    list_.pop_back();
  }
}

SG_COMPONENT(Label);
SG_COMPONENT(Image);
SG_COMPONENT(Button);
SG_COMPONENT(Slider);

}  // namespace sg
