#include "platform/presentation/ui.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/data/json.hpp"
#include "platform/physics/physics.hpp"
#include "platform/presentation/pointer.hpp"
#include "platform/presentation/presentation.hpp"
#include "platform/presentation/render.hpp"
#include "support/configure.hpp"

namespace sg {
namespace {

// Target of the button's action. A button holds its component and action as text, so describe
// registers both methods under the names the tests bind to.
struct Shop : Component {
  std::vector<int> bought;
  int opened = 0;
  void Buy(int gun) { bought.push_back(gun); }
  void Open() { ++opened; }
  static void describe(ClassBuilder<Shop>& c) { c.action("Buy", &Shop::Buy).action("Open", &Shop::Open); }
};

TEST(UiLayout, AnchorsPlaceRectanglesInTheParent) {
  Game g;
  SceneObject& panel_o = g.create_object("panel");
  Image& panel = panel_o.add<Image>();
  panel.anchor_min = {0, 0}, panel.anchor_max = {1, 1};
  panel.offset_min = {10, 20}, panel.offset_max = {-10, -20};  // stretched, inset
  EXPECT_EQ(panel.screen_rect(), (ViewRect{10, 20, 1900, 1040}));
  Label& l = g.create_object("label", &panel_o).add<Label>();
  l.anchor_min = l.anchor_max = {1, 0};  // bottom right corner of the panel
  l.pivot = {1, 0};
  l.size = {200, 40};
  l.position = {-5, 5};
  l.font_size = 30;
  EXPECT_EQ(l.screen_rect(), (ViewRect{1705, 25, 200, 40}));
  EXPECT_TRUE(l.contains({1706, 26}));
  EXPECT_FALSE(l.contains({1704, 26}));

  // On a smaller screen the layout is the same picture scaled: pixel fields and font sizes shrink by
  // the scale that fits 1920 x 1080 into it (a third off at 1280 x 720, whichever side is tighter).
  auto near = [](ViewRect a, ViewRect b) {
    return std::abs(a.x - b.x) < 0.01f && std::abs(a.y - b.y) < 0.01f &&
           std::abs(a.width - b.width) < 0.01f && std::abs(a.height - b.height) < 0.01f;
  };
  for (auto [w, h] : {std::pair{1280, 720}, std::pair{1280, 1080}}) {
    screen_of(g).set_resolution(w, h, false);
    const float k = 1280.0f / 1920;
    const float pw = w - 20 * k, ph = h - 40 * k;
    EXPECT_TRUE(near(panel.screen_rect(), ViewRect{10 * k, 20 * k, pw, ph})) << w << "x" << h;
    EXPECT_TRUE(near(l.screen_rect(), ViewRect{10 * k + pw - 205 * k, 25 * k, 200 * k, 40 * k}))
        << w << "x" << h;
    UiDraw drawn;
    l.draw(drawn);
    EXPECT_EQ(drawn.font_size, 20);
  }
}

TEST(UiLayout, TheElementsOwnTransformSlidesAndScalesIt) {
  // What an animator's clip moves on the HUD: local position in reference pixels, scale on the size
  // and the text; shrunk away, a label shows no text.
  Game g;
  SceneObject& o = g.create_object("banner");
  Label& l = o.add<Label>();
  l.size = {200, 40};
  l.font_size = 30;
  l.text = "Nice shot!";
  o.transform().set_local_position({100, -50, 0});
  o.transform().set_local_scale({0.5f, 0.5f, 1});
  EXPECT_EQ(l.screen_rect(), (ViewRect{960 + 100 - 50, 540 - 50 - 10, 100, 20}));
  UiDraw d;
  l.draw(d);
  EXPECT_EQ(d.font_size, 15);
  EXPECT_EQ(d.text, "Nice shot!");
  o.transform().set_local_scale({0, 0, 1});
  l.draw(d);
  EXPECT_TRUE(d.text.empty());
}

struct UiFixture : ::testing::Test {
  Game g;
  Shop* shop = nullptr;
  Button* buy = nullptr;
  void SetUp() override {
    install_presentation(g);
    shop = &g.create_object("Shop").add<Shop>();
    buy = &g.create_object("BuyButton").add<Button>();
    // The argument is bound as the text "2" although Buy takes an int, so a click has to convert
    // it before the call.
    testing::configure(*buy, {{"target", testing::ref("Shop")},
                              {"component", Value::of(class_info_of<Shop>().name)},
                              {"action", Value::of("Buy")},
                              {"argument", Value::of("2")},
                              {"position", Value::list({Value::of(0), Value::of(0)})},
                              {"size", Value::list({Value::of(200), Value::of(100)})}});
  }
  // Press and release fall in separate frames, so one tap costs two steps. The source is cleared
  // afterwards because it would otherwise repeat the release in later steps.
  void tap(Vec2 p, bool touch) {
    g.input_source = [=](Game& game) {
      if (touch)
        game.input().touch_begin(0, p);
      else
        game.input().move_pointer(p), game.input().press_button(0);
    };
    g.step(1 / 60.0f);
    g.input_source = [=](Game& game) {
      if (touch)
        game.input().touch_end(0);
      else
        game.input().release_button(0);
    };
    g.step(1 / 60.0f);
    g.input_source = nullptr;
  }
};

TEST_F(UiFixture, ClicksCallTheBoundAction) {
  Vec2 centre{960, 540};
  tap(centre, false);
  tap(centre, true);
  EXPECT_EQ(shop->bought, (std::vector<int>{2, 2}));
  EXPECT_EQ(buy->clicks(), 2);
  // The button is 100 high around y = 540, so it ends at 590 and y = 700 misses it.
  tap({960, 700}, true);  // outside
  EXPECT_EQ(shop->bought.size(), 2u);

  buy->interactable = false;
  tap(centre, false);
  EXPECT_EQ(shop->bought.size(), 2u);
  g.step(1 / 60.0f);
  EXPECT_EQ(ui_of(g).draw_list().back().color, buy->disabled_color);

  // No component named: the action goes out as a message; a wrong name is reported, not fatal.
  buy->interactable = true;
  // With the component name empty, the action is looked up on the target object's components
  // instead, and the cleared argument fits Open, which takes none.
  buy->component.clear();
  buy->action = "Open";
  buy->argument.clear();
  tap(centre, false);
  EXPECT_EQ(shop->opened, 1);
  buy->component = class_info_of<Shop>().name;
  buy->action = "Sell";
  tap(centre, false);
  EXPECT_NE(g.log().lines().back().find("no action \"Sell\""), std::string::npos);
}

// A click makes its own call, then each of `then` in order; a call that is not of the form says so.
TEST_F(UiFixture, AClickMakesItsFurtherCallsInOrder) {
  const Value shop_class = Value::of(class_info_of<Shop>().name);
  testing::configure(
      *buy, {{"then",
              Value::list({Value::map({{"target", testing::ref("Shop")},
                                       {"component", shop_class},
                                       {"action", Value::of("Buy")},
                                       {"argument", Value::of("5")}}),
                           Value::map({{"target", testing::ref("Shop")}, {"action", Value::of("Open")}})})}});
  tap({960, 540}, true);
  EXPECT_EQ(shop->bought, (std::vector<int>{2, 5}));
  EXPECT_EQ(shop->opened, 1);
  EXPECT_EQ(write_json(FieldCodec<std::vector<UiCall>>::encode(buy->then), -1),
            R"([{"target":{"ref":"Shop"},"component":")" + shop_class.text +
                R"(","action":"Buy","argument":"5"},{"target":{"ref":"Shop"},"action":"Open"}])");

  for (const Value& bad : {Value::map({{"target", testing::ref("Shop")}}),
                           Value::map({{"target", testing::ref("Shop")}, {"action", Value::of(3)}}),
                           Value::map({{"action", Value::of("Open")}, {"when", Value::of("now")}})}) {
    DecodeContext ctx;
    std::string expected;
    EXPECT_FALSE(FieldCodec<UiCall>::decode(bad, ctx, expected));
    EXPECT_NE(expected.find("a call {\"target\""), std::string::npos) << expected;
  }
}

// A press on a part of a button that takes no presses itself (its caption label, an icon in a frame)
// belongs to the nearest element above it that does; an element over the button that is not part of
// it still shields it, and a quick tap between two frames clicks once.
TEST_F(UiFixture, APressOnAButtonsPartIsTheButtons) {
  struct Case {
    const char* name;
    bool nested;   // the label sits under an image under the button
    bool sibling;  // the label is beside the button, not a part of it
    bool quick;    // press and release between two frames
    int clicks;
  };
  const Case cases[] = {
      {"caption label", false, false, false, 1},
      {"label in a frame", true, false, false, 1},
      {"quick tap on the caption", false, false, true, 1},
      {"label over the button, not its part", false, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = buy->clicks();
    SceneObject* parent = c.sibling ? nullptr : &buy->object();
    SceneObject& holder = g.create_object("Frame", parent);
    if (c.nested) holder.add<Image>().anchor_max = {1, 1};
    SceneObject& caption_o = c.nested ? g.create_object("Caption", &holder) : holder;
    Label& caption = caption_o.add<Label>();
    caption.anchor_min = {0, 0}, caption.anchor_max = {1, 1};  // the whole button (or the screen)
    caption.size = {0, 0};
    caption.text = "Buy";
    for (bool touch : {false, true}) {
      if (c.quick) {
        g.input_source = [touch](Game& game) {
          Input& in = game.input();
          if (touch)
            in.touch_begin(0, {960, 540}), in.touch_end(0);
          else
            in.move_pointer({960, 540}), in.press_button(0), in.release_button(0);
        };
        g.step(1 / 60.0f);
        g.input_source = nullptr;
        g.step(1 / 60.0f);
      } else {
        tap({960, 540}, touch);
      }
    }
    EXPECT_EQ(buy->clicks() - before, 2 * c.clicks);
    g.destroy(holder);
    g.step(1 / 60.0f);
  }
}

/// A GUI button in the middle of the screen, as a menu's GUI screen draws one.
struct GuiButton : Component {
  int clicks = 0;
  void on_gui() {
    if (gui_of(game()).button({860, 490, 200, 100}, "Sign in")) ++clicks;
  }
};

// An overlay in the front layer covers what comes after it, a scene loaded under it included: it is
// drawn after everything (over the GUI as well) and takes the presses on it, a GUI button's too,
// until it goes.
TEST_F(UiFixture, TheFrontLayerCoversLaterElementsAndTheGui) {
  SceneObject& overlay = g.create_object("Overlay");
  Image& shade = overlay.add<Image>();
  shade.anchor_min = {0, 0}, shade.anchor_max = {1, 1}, shade.size = {0, 0};
  g.keep_across_loads(overlay);
  ui_of(g).set_front(overlay, true);
  // The next scene's button and GUI, made after the overlay (at the fixture's button's place).
  Button& later = g.create_object("Play").add<Button>();
  later.size = {200, 100};
  GuiButton& gui_button = g.create_object("SignIn").add<GuiButton>();
  g.step(1 / 60.0f);
  EXPECT_EQ(ui_of(g).hit_test({960, 540}), &shade);
  EXPECT_TRUE(ui_of(g).front_at({960, 540}));
  const std::vector<UiDraw>& drawn = ui_of(g).draw_list();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().element, &shade);
  EXPECT_TRUE(drawn.back().front);
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const UiDraw& d) { return d.front; }), 1);
  for (bool touch : {false, true}) tap({960, 540}, touch);
  EXPECT_EQ(later.clicks() + buy->clicks(), 0);
  EXPECT_EQ(gui_button.clicks, 0);

  overlay.set_active(false);  // faded: what it covered takes presses again
  tap({960, 540}, true);
  EXPECT_EQ(later.clicks(), 1);
  EXPECT_EQ(gui_button.clicks, 1);
  overlay.set_active(true);
  ui_of(g).set_front(overlay, false);
  g.step(1 / 60.0f);
  EXPECT_EQ(ui_of(g).hit_test({960, 540}), &later) << "out of the front layer it is a root like the others";
}

TEST_F(UiFixture, TopmostElementTakesTheHitAndSlidersDrag) {
  Image& cover = g.create_object("cover").add<Image>();
  cover.size = {50, 50};
  EXPECT_EQ(ui_of(g).hit_test({960, 540}), &cover);  // created later: drawn on top
  // An element that is not a raycast target is skipped by the hit test, so the button below it
  // becomes the answer again.
  cover.raycast_target = false;
  EXPECT_EQ(ui_of(g).hit_test({960, 540}), buy);

  Slider& s = g.create_object("bar").add<Slider>();
  s.position = {0, -300};
  s.size = {400, 20};
  s.min_value = 0, s.max_value = 100, s.whole_numbers = true;
  g.input_source = [](Game& game) { game.input().touch_begin(0, {860, 240}); };
  g.step(1 / 60.0f);
  // The bar is centred at x = 960 and 400 wide, so it starts at 760. A press at 860 is
  // (860-760)/400 = 0.25 of the way, which is 25 on the 0 to 100 scale.
  EXPECT_FLOAT_EQ(s.value, 25);
  // The finger is now far off the bar, yet the slider keeps following the touch that began on it.
  g.input_source = [](Game& game) { game.input().touch_move(0, {2000, 240}); };
  g.step(1 / 60.0f);
  EXPECT_FLOAT_EQ(s.value, 100);  // clamped
  g.input_source = nullptr;
  g.step(1 / 60.0f);
  // The slider was created last, so its entry closes the draw list. Its fill is the value as a
  // fraction of the range, here 100/100.
  const UiDraw& d = ui_of(g).draw_list().back();
  EXPECT_EQ(d.kind, UiDraw::Kind::Slider);
  EXPECT_FLOAT_EQ(d.fill, 1);
}

// A key clicks its button as a tap would: the topmost uncovered one takes the press, and no
// component reads that key going down in the same frame.
struct BackReader : Component {
  int seen = 0;
  void on_frame() { seen += game().input().key_down("Escape") ? 1 : 0; }
};

TEST_F(UiFixture, AKeyClicksTheTopmostUncoveredButtonBoundToItAndIsTakenFromTheFrame) {
  auto& reader = g.create_object("Reader").add<BackReader>();
  auto press = [&](const char* key) {
    g.input_source = [key](Game& game) { game.input().press_key(key); };
    g.step(1 / 60.0f);
    g.input_source = [key](Game& game) { game.input().release_key(key); };
    g.step(1 / 60.0f);
  };
  g.step(1 / 60.0f);
  press("Escape");  // no button has the key yet
  EXPECT_TRUE(shop->bought.empty());
  EXPECT_EQ(reader.seen, 1);

  buy->key = "Escape";
  Button& back = g.create_object("Back").add<Button>();  // later in the list: on top of `buy`
  testing::configure(back, {{"target", testing::ref("Shop")},
                            {"component", Value::of(class_info_of<Shop>().name)},
                            {"action", Value::of("Buy")},
                            {"argument", Value::of("7")},
                            {"key", Value::of("Escape")},
                            {"position", Value::list({Value::of(500), Value::of(0)})}});
  g.step(1 / 60.0f);
  press("Return");  // another key clicks neither
  press("Escape");
  EXPECT_EQ(shop->bought, (std::vector<int>{7}));
  EXPECT_EQ(reader.seen, 1) << "the press was the button's";

  back.interactable = false;  // a dimmed button lets the one below have it
  press("Escape");
  EXPECT_EQ(shop->bought, (std::vector<int>{7, 2}));

  Image& cover = g.create_object("Cover").add<Image>();  // a screen over `buy`'s centre
  cover.size = {50, 50};
  g.step(1 / 60.0f);
  press("Escape");
  EXPECT_EQ(shop->bought.size(), 2u) << "a covered button is not pressed by its key";
  EXPECT_EQ(reader.seen, 2);

  Button& typo = g.create_object("Typo").add<Button>();
  typo.key = "Esc";
  g.step(1 / 60.0f);
  EXPECT_NE(g.log().lines().back().find("Button Typo: key \"Esc\" is no key name"), std::string::npos);
}

// Logs the pointer events as text, so one comparison checks their kind, order and position.
struct Dial : Component, PointerHandler {
  std::vector<std::string> events;
  void on_pointer_down(const PointerEvent&) override { events.push_back("down"); }
  void on_pointer_drag(const PointerEvent& e) override {
    events.push_back("drag " + std::to_string(int(e.position.x)));
  }
  void on_pointer_up(const PointerEvent&, bool over) override {
    events.push_back(over ? "up over" : "up away");
  }
};

// The draw list is written into in place from frame to frame: what it shows follows each change of a
// label's text (a rich one's stripped text is kept until the text changes), and elements that stop
// and start drawing come and go in their places.
TEST(UiDrawList, FollowsTextChangesAndElementsComingAndGoing) {
  Game g;
  Label& a = g.create_object("a").add<Label>();
  a.rich_text = true;
  a.text = "<b>Score</b> 10";
  Image& b = g.create_object("b").add<Image>();
  b.fill_method = "radial";
  Button& c = g.create_object("c").add<Button>();
  c.text = "Go";
  auto shown = [&] {
    ui_of(g).draw_scene();
    std::vector<std::pair<UiDraw::Kind, std::string>> out;
    for (const UiDraw& d : ui_of(g).draw_list())
      out.emplace_back(d.kind, d.kind == UiDraw::Kind::Image ? d.fill_method : d.text);
    return out;
  };
  using K = UiDraw::Kind;
  using Shown = std::vector<std::pair<UiDraw::Kind, std::string>>;
  EXPECT_EQ(shown(), (Shown{{K::Label, "Score 10"}, {K::Image, "radial"}, {K::Button, "Go"}}));
  a.text = "<color=#ff0000>Score</color> 11";
  EXPECT_EQ(shown(), (Shown{{K::Label, "Score 11"}, {K::Image, "radial"}, {K::Button, "Go"}}));
  a.rich_text = false;
  EXPECT_EQ(shown()[0].second, "<color=#ff0000>Score</color> 11");
  a.rich_text = true;
  b.set_enabled(false);
  EXPECT_EQ(shown(), (Shown{{K::Label, "Score 11"}, {K::Button, "Go"}}));
  b.set_enabled(true);
  c.set_enabled(false);
  EXPECT_EQ(shown(), (Shown{{K::Label, "Score 11"}, {K::Image, "radial"}}));
  c.set_enabled(true);
  EXPECT_EQ(shown(), (Shown{{K::Label, "Score 11"}, {K::Image, "radial"}, {K::Button, "Go"}}));
}

TEST(PointerEvents, PressDragReleaseOnTheObjectUnderThePointer) {
  Game g;
  install_presentation(g);
  g.create_object("cam").add<Camera>();
  auto make = [&](const char* name, Vec3 pos) -> Dial& {
    SceneObject& o = g.create_object(name);
    o.transform().set_position(pos);
    testing::configure(o.add<MeshRenderer>(), {{"mesh", testing::asset("builtin:sphere")}});
    return o.add<Dial>();
  };
  Dial& near_dial = make("near", {0, 0, 5});
  Dial& far_dial = make("far", {0, 0, 20});  // behind the near one on screen
  Dial& side = make("side", {3, 0, 5});
  // The function is copied into the source, which stays installed until the next call replaces it.
  auto frame = [&](std::function<void(Input&)> f) {
    g.input_source = [f](Game& game) { f(game.input()); };
    g.step(1 / 60.0f);
  };
  frame([](Input& in) { in.touch_begin(0, {960, 540}); });
  frame([](Input& in) { in.touch_move(0, {1000, 540}); });
  frame([](Input& in) { in.touch_move(0, {1900, 540}); });
  frame([](Input& in) { in.touch_end(0); });
  // The press binds the pointer to the near dial, so it gets the drag even at x = 1900, where it
  // is no longer under the pointer. The release still goes to it, with over false.
  EXPECT_EQ(near_dial.events, (std::vector<std::string>{"down", "drag 1000", "drag 1900", "up away"}));
  EXPECT_TRUE(far_dial.events.empty());
  EXPECT_TRUE(side.events.empty());

  // A UI element over the object takes the press.
  Image& img = g.create_object("img").add<Image>();
  img.size = {100, 100};
  frame([](Input& in) { in.move_pointer({960, 540}), in.press_button(0); });
  frame([](Input& in) { in.release_button(0); });
  EXPECT_EQ(near_dial.events.size(), 4u);
  img.object().set_active(false);
  // The pointer has stayed at (960, 540) since the earlier move, so a press alone is enough to
  // reach the dial.
  frame([](Input& in) { in.press_button(0); });
  frame([](Input& in) { in.release_button(0); });
  EXPECT_EQ(near_dial.events.back(), "up over");
}

TEST(PointerEvents, WithPhysicsTheColliderUnderThePointerIsPressed) {
  Game g;
  install_presentation(g);
  // Asking for the physics brings it into this game, and from then on colliders decide what is
  // pressed instead of drawn meshes.
  physics_of(g);
  g.create_object("cam").add<Camera>();
  SceneObject& shown = g.create_object("shown");  // drawn, but nothing to press
  shown.transform().set_position({0, 0, 5});
  testing::configure(shown.add<MeshRenderer>(), {{"mesh", testing::asset("builtin:sphere")}});
  Dial& shown_dial = shown.add<Dial>();
  SceneObject& pad = g.create_object("pad");  // a collider behind it
  pad.transform().set_position({0, 0, 10});
  pad.add<BoxCollider>();
  Dial& pad_dial = pad.add<Dial>();
  g.input_source = [](Game& game) { game.input().touch_begin(0, {960, 540}); };
  g.step(1 / 60.0f);
  g.input_source = [](Game& game) { game.input().touch_end(0); };
  g.step(1 / 60.0f);
  EXPECT_TRUE(shown_dial.events.empty());
  EXPECT_EQ(pad_dial.events, (std::vector<std::string>{"down", "up over"}));
}

}  // namespace
}  // namespace sg
