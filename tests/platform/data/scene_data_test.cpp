/*
 * Turns scene, template and manifest text into running games and checks both what is built and how
 * bad input is refused. Three test components supply fields of many kinds. The parser has a fast
 * path for the usual key order and a careful one for other orders, so several tests feed the same
 * content through both and compare the state dumps as text. Broken input must give located
 * messages and leave a running game as it was. The last tests cover the JSON writer on which those
 * comparisons rest.
 */
#include "platform/data/scene_data.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "app/state_dump.hpp"
#include "platform/data/json.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "support/temp_game.hpp"

namespace sg {

/// A sound reference as an asset-backed field type would declare it (the presentation layer has
/// the real ones): it only records the asset for the loader's check.
struct SceneTestSound {
  std::string name;
};
// Teaches the loader a field type from outside the data layer. Decoding either gives a resolver or
// fills in the text of what was expected, from which the error message is made.
template <>
struct FieldCodec<SceneTestSound> {
  static std::string type_name() { return "sound"; }
  static std::optional<Resolver<SceneTestSound>> decode(const Value& v, DecodeContext& ctx,
                                                        std::string& expected) {
    // Only a map is searched for the key; for other kinds of value the pointer stays null and the
    // next line refuses them.
    const Value* a = v.is_map() ? v.find("asset") : nullptr;
    // The comma expression first sets the expected form and then yields the empty result, so the
    // two cannot be separated by a later edit.
    if (!a || !a->is_string()) return expected = "{\"asset\": \"audio/NAME\"}", std::nullopt;
    // The name is noted with its place in the text, so that a check made after decoding can still
    // point at the right line.
    ctx.asset_refs.push_back({"audio", a->text, a->loc});
    return detail::constant(SceneTestSound{a->text});
  }
  // Writes the bare name, not the map that decode asks for, so the output of this codec cannot be
  // fed back to it.
  static Value encode(const SceneTestSound& s) { return Value::of(s.name); }
};

struct SceneTestTarget : Component {
  int Hits = 0;
  static void describe(ClassBuilder<SceneTestTarget>& c) { c.field("Hits", &SceneTestTarget::Hits); }
};

// Holds the kinds of field that need more than their own text: references to objects and
// components, a template, an asset and a list. The defaults 0.5 and 3 differ from the values the
// good scene sets, so a field that was skipped is noticed.
struct SceneTestGun : Component {
  float FireRate = 0.5f;
  int Bullets = 3;
  Quat Turn;
  Color Tint;
  std::vector<float> Steps;
  Handle<SceneObject> cam;
  Handle<SceneTestTarget> target;
  TemplateRef Bullet;
  SceneTestSound shot;
  static void describe(ClassBuilder<SceneTestGun>& c) {
    c.field("FireRate", &SceneTestGun::FireRate)
        .field("Bullets", &SceneTestGun::Bullets)
        .field("Turn", &SceneTestGun::Turn)
        .field("Tint", &SceneTestGun::Tint)
        .field("Steps", &SceneTestGun::Steps)
        .field("cam", &SceneTestGun::cam)
        .field("target", &SceneTestGun::target)
        .field("Bullet", &SceneTestGun::Bullet)
        .field("shot", &SceneTestGun::shot);
  }
};

// Has only fields whose value is complete in the text, with no references and no lists of free
// length. These are the ones the fast reader can take directly, so the two readers are compared on
// this class.
struct SceneTestPlain : Component {
  bool Armed = false;
  int Count = 0;
  float Speed = 0;
  double Range = 0;
  std::string Label;
  Vec2 Size;
  Vec3 Aim;
  Vec4 Weights;
  Quat Turn;
  Color Tint;
  static void describe(ClassBuilder<SceneTestPlain>& c) {
    c.field("Armed", &SceneTestPlain::Armed)
        .field("Count", &SceneTestPlain::Count)
        .field("Speed", &SceneTestPlain::Speed)
        .field("Range", &SceneTestPlain::Range)
        .field("Label", &SceneTestPlain::Label)
        .field("Size", &SceneTestPlain::Size)
        .field("Aim", &SceneTestPlain::Aim)
        .field("Weights", &SceneTestPlain::Weights)
        .field("Turn", &SceneTestPlain::Turn)
        .field("Tint", &SceneTestPlain::Tint);
  }
};

// Registration makes the classes known by these names, which the scene texts below use as the
// value of "class".
SG_COMPONENT(SceneTestTarget);
SG_COMPONENT(SceneTestGun);
SG_COMPONENT(SceneTestPlain);

namespace {

/// A game folder of its own under the temporary directory, removed afterwards.
using testkit::TempGame;

std::string joined(const std::vector<std::string>& errors) {
  std::string s;
  for (auto& e : errors) s += e + "\n";
  return s;
}

/// A scene of one object holding `component`.
std::string scene_text_with(const std::string& component) {
  return R"({"objects": [{"name": "Thing", "components": [)" + component + "]}]}";
}

// The gun refers to Range/Board before that object appears in the text, so references cannot be
// settled while reading. The key order test edits this text by exact pieces, spaces included: a
// change of spelling or spacing here must be made in its search strings too.
const char* kGoodScene = R"({
  "objects": [
    { "name": "Player", "tag": "Player", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
      "children": [ { "name": "Camera", "active": false } ] },
    { "name": "Range", "components": [
        { "class": "SceneTestGun", "enabled": false, "fields": {
            "FireRate": 0.25, "Bullets": 7, "Turn": {"quat": [0, 0, 0, 1]}, "Tint": "#FF000080",
            "Steps": [1, 2.5], "cam": {"ref": "Player/Camera"}, "target": {"ref": "Range/Board"},
            "Bullet": {"template": "Shell"}, "shot": {"asset": "builtin:click"} } } ],
      "children": [ { "name": "Board", "components": [ { "class": "SceneTestTarget" } ] } ] }
  ],
  "templates": {
    "Shell": { "name": "Shell", "components": [ { "class": "SceneTestGun", "fields": {
        "target": {"ref": "."}, "cam": {"ref": "Tip"} } }, { "class": "SceneTestTarget" } ],
      "children": [ { "name": "Tip" } ] }
  }
})";

TEST(SceneData, GoodSceneBuildsWithFieldsAndReferences) {
  auto r = parse_scene(kGoodScene, "good.json", TemplateLoader{});
  ASSERT_TRUE(r) << joined(r.errors);
  Game g;
  g.activate_scene(*r.value);
  SceneObject* player = g.find("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->tag_text(), "Player");
  EXPECT_EQ(player->layer(), 3);
  // Checked with a tolerance, since the angle goes through a quaternion and back.
  EXPECT_NEAR(player->transform().euler_angles().y, 90, 1e-3);
  auto* gun = g.find("Range")->get<SceneTestGun>();
  ASSERT_NE(gun, nullptr);
  EXPECT_FALSE(gun->enabled());
  EXPECT_EQ(gun->FireRate, 0.25f);
  EXPECT_EQ(gun->Bullets, 7);
  // The last two digits of #FF000080 are the alpha: hexadecimal 80 is 128, so 128 / 255, about
  // 0.502.
  EXPECT_NEAR(gun->Tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(gun->Steps, (std::vector<float>{1, 2.5f}));
  ASSERT_TRUE(gun->cam);  // an inactive object can still be referenced
  EXPECT_EQ(gun->cam->path(), "Player/Camera");
  EXPECT_EQ(gun->target.get(), g.find("Range/Board")->get<SceneTestTarget>());
  ASSERT_TRUE(gun->Bullet);

  // A spawned template resolves its references inside the copy: "." is the copy's root.
  SceneObject* a = g.spawn(gun->Bullet, {}, {});
  // A second copy is needed to show that references stay inside their own copy. With one copy
  // alone, a target shared by all copies would look right.
  SceneObject* b = g.spawn(gun->Bullet, {}, {});
  auto* sa = a->get<SceneTestGun>();
  EXPECT_EQ(sa->target.get(), a->get<SceneTestTarget>());
  // The template's only child is Tip, so the relative reference "Tip" must lead to child 0 of this
  // copy.
  EXPECT_EQ(sa->cam.get(), &a->transform().child(0).object());
  EXPECT_NE(sa->target.get(), b->get<SceneTestTarget>());
}

TEST(SceneData, KeyOrderDoesNotChangeTheBuiltScene) {
  // Naming an object after its references, or a class after its fields, takes the reader's
  // careful path; the game built must be the same as from the usual order.
  std::string reordered = kGoodScene;
  // Changes the first place where the piece occurs, and fails if it is not there, so an edit of
  // the good scene cannot silently turn this test into a comparison of equal texts.
  auto replace = [&](const std::string& from, const std::string& to) {
    size_t at = reordered.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    reordered.replace(at, from.size(), to);
  };
  // The edits work in pairs. The first two move the name of Range behind its components, and the
  // last two move the gun's class behind its fields. Doing half of a pair would leave the name or
  // class missing or written twice.
  replace(R"({ "name": "Range", "components")", R"({ "components")");
  replace(R"("children": [ { "name": "Board")", R"("name": "Range", "children": [ { "name": "Board")");
  replace(R"({ "class": "SceneTestGun", "enabled": false,)", R"({ "enabled": false,)");
  replace(R"("builtin:click"} } } ])", R"("builtin:click"} }, "class": "SceneTestGun" } ])");
  ASSERT_NE(reordered, kGoodScene);
  auto dump = [](const std::string& text) {
    auto r = parse_scene(text, "good.json", TemplateLoader{});
    EXPECT_TRUE(r) << joined(r.errors);
    if (!r) return std::string();
    Game g;
    g.activate_scene(r.value);
    return write_json(dump_state(g));
  };
  std::string usual = dump(kGoodScene);
  // The helper gives an empty string when parsing fails, and two empty strings would be equal.
  // Looking for a known path first makes sure there is a real dump to compare.
  EXPECT_NE(usual.find("Player/Camera"), std::string::npos);
  EXPECT_EQ(dump(reordered), usual);
}

TEST(SceneData, PlainFieldsReadStraightFromTheTextAgreeWithTheCarefulReader) {
  // Plain values are read without a Value tree when the class comes first; with the class last
  // every value goes through the codec's Value reader. Both must take and refuse the same values
  // and build the same fields.
  struct Case {
    const char* fields;
    bool sound;
  };
  // The whole-number cases sit at the edges: 2147483647 is the largest 32-bit value and is taken,
  // while 3000000000 does not fit. 2.0 and 1e2 are whole in value but are refused for being
  // written with a point or an exponent, and both readers must agree on that.
  const Case cases[] = {
      {R"("Armed": true, "Count": -7, "Speed": 2, "Range": 1e3, "Label": "a\"b\u00e9", "Size": [1, 2],
          "Aim": [0.1, -2, 3e-1], "Weights": [1, 2, 3, 4], "Turn": [0, 90, 0], "Tint": [1, 0.5, 0.25])",
       true},
      {R"("Count": 2147483647, "Tint": [0, 0, 1, 0.5], "Turn": {"quat": [0, 0, 0, 1]})", true},
      {R"("Tint": "#00FF0080", "Label": "")", true},
      {R"("Count": 2.0)", false},
      {R"("Count": 1e2)", false},
      {R"("Count": 3000000000)", false},
      {R"("Armed": 1)", false},
      {R"("Label": 5)", false},
      {R"("Speed": null)", false},
      {R"("Size": {"x": 1, "y": 2})", false},
      {R"("Aim": [1, 2])", false},
      {R"("Aim": [1, 2, 3, 4, 5])", false},
      {R"("Aim": [1, "x", 3])", false},
      {R"("Weights": [])", false},
      {R"("Tint": "#GG0000")", false},
      {R"("Turn": [0, 90])", false},
  };
  // On refusal the dump is left untouched, and so empty, which lets the caller compare the two
  // dumps in the refused cases as well.
  auto build = [](const std::string& component, std::string& dump, std::string& errors) {
    auto r = parse_scene(scene_text_with(component), "plain.json", TemplateLoader{});
    errors = joined(r.errors);
    if (!r) return false;
    Game g;
    g.activate_scene(r.value);
    dump = write_json(dump_state(g));
    return true;
  };
  for (const Case& c : cases) {
    std::string fast_dump, careful_dump, fast_errors, careful_errors;
    // The two texts differ only in where the class stands: first here, which allows direct
    // reading, and last in the one below, where the fields are met before their types are known.
    bool fast = build(std::string(R"({"class": "SceneTestPlain", "fields": {)") + c.fields + "}}", fast_dump,
                      fast_errors);
    bool careful = build(std::string(R"({"fields": {)") + c.fields + R"(}, "class": "SceneTestPlain"})",
                         careful_dump, careful_errors);
    // Each reader is held to the table as well as to the other. Comparing them with each other
    // alone would miss a mistake that both make.
    EXPECT_EQ(fast, c.sound) << c.fields << "\n" << fast_errors;
    EXPECT_EQ(careful, c.sound) << c.fields << "\n" << careful_errors;
    EXPECT_EQ(fast_dump, careful_dump) << c.fields;
    if (!c.sound) {
      EXPECT_NE(fast_errors.find("SceneTestPlain, field"), std::string::npos) << fast_errors;
    }
  }
}

TEST(SceneData, NestedSiblingsKeepTheirOwnChildrenAndComponents) {
  // Siblings at several depths, each with components and children of its own: what one object's
  // lists gathered must not leak into a sibling's or a parent's.
  auto r = parse_scene(R"({"objects": [
    {"name": "A", "components": [{"class": "SceneTestTarget", "fields": {"Hits": 1}}], "children": [
      {"name": "A1", "children": [{"name": "A1x", "components": [{"class": "SceneTestTarget", "fields": {"Hits": 3}}]},
                                  {"name": "A1y"}],
       "components": [{"class": "SceneTestTarget", "fields": {"Hits": 2}}, {"class": "SceneTestGun"}]},
      {"name": "A2", "children": [{"name": "A2x"}]}]},
    {"name": "B", "components": [{"class": "SceneTestGun", "fields": {"Bullets": 9, "Steps": [4]}}]}
  ]})",
                       "nested.json", TemplateLoader{});
  ASSERT_TRUE(r) << joined(r.errors);
  Game g;
  g.activate_scene(r.value);
  // A, A1, A1x, A1y, A2, A2x and B make seven; a child taken twice or lost changes the count.
  ASSERT_EQ(g.object_count(), 7u);
  // Gives -1 when the object or its component is missing, which cannot be mistaken for the default
  // of 0 hits.
  auto hits = [&](const char* path) {
    SceneObject* o = g.find(path);
    SceneTestTarget* t = o ? o->get<SceneTestTarget>() : nullptr;
    return t ? t->Hits : -1;
  };
  EXPECT_EQ(hits("A"), 1);
  EXPECT_EQ(hits("A/A1"), 2);
  EXPECT_EQ(hits("A/A1/A1x"), 3);
  // This object lists its children before its components, so its own two components are gathered
  // after those of A1x have been read.
  EXPECT_EQ(g.find("A/A1")->components().size(), 2u);
  EXPECT_EQ(g.find("A/A1")->transform().child_count(), 2u);
  EXPECT_EQ(g.find("A/A2")->transform().child_count(), 1u);
  EXPECT_TRUE(g.find("A/A2")->components().empty());
  EXPECT_TRUE(g.find("A/A1/A1y")->components().empty());
  auto* gun = g.find("B")->get<SceneTestGun>();
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->Bullets, 9);
  // The braces make a list of one element with the value 4, not four zeros, to match "Steps": [4].
  EXPECT_EQ(gun->Steps, std::vector<float>{4});
}

TEST(SceneData, ListsOfEveryLengthReadAsTheCarefulReaderReadsThem) {
  // The fast reader gives each list room for the longest of its kind met so far: lists longer than
  // that room (and than its bound), shorter ones after long ones, and empty ones must all come out
  // as the careful reader makes them. Writing the last component's class after its fields sends
  // the same file to the careful reader.
  auto scene = [](bool careful) {
    std::string s = R"({"objects": [)";
    // The order matters: 40 after 1 outgrows the room learnt so far, 0 and 3 come after the
    // longest list, and 17 shows that reading still works after the short ones. Together they are
    // 81 children.
    const int children[] = {20, 1, 40, 0, 3, 17};
    for (int r = 0; r < 6; ++r) {
      // Appended piece by piece: GCC 12 sees a false overlap in `"," + std::string(...)` at -O3.
      s.append(r ? "," : "")
          .append(R"({"name": "R)")
          .append(std::to_string(r))
          .append(R"(", "components": [)");
      // Rows have one, two or three components in turn, and the hits r * 10 + c differ for each
      // one: row 4 gets 40 and 41. A component that lands in the wrong row therefore changes the
      // dump.
      for (int c = 0; c <= r % 3; ++c)
        s.append(c ? "," : "")
            .append(R"({"class": "SceneTestTarget", "fields": {"Hits": )")
            .append(std::to_string(r * 10 + c))
            .append("}}");
      s += R"(], "children": [)";
      for (int k = 0; k < children[r]; ++k) {
        s.append(k ? "," : "")
            .append(R"({"name": "C)")
            .append(std::to_string(k))
            .append(R"(", "components": [{"class": "SceneTestPlain", "fields": {"Count": )")
            .append(std::to_string(k));
        // Every fourth child, starting with C1, has four fields instead of one, so the length of
        // the field lists varies too.
        if (k % 4 == 1) s += R"(, "Speed": 2.5, "Label": "x", "Armed": true)";
        s += "}}]}";
      }
      s += "]}";
    }
    // Only this last component differs between the two texts, and both give it 7 hits. The dumps
    // must therefore be equal, although one text starts on the fast path and ends on the careful
    // one.
    s += careful
             ? R"(,{"name": "Last", "components": [{"fields": {"Hits": 7}, "class": "SceneTestTarget"}]}]})"
             : R"(,{"name": "Last", "components": [{"class": "SceneTestTarget", "fields": {"Hits": 7}}]}]})";
    auto r = parse_scene(s, "lists.json", TemplateLoader{});
    EXPECT_TRUE(r) << joined(r.errors);
    if (!r) return std::string();
    Game g;
    g.activate_scene(r.value);
    // Six rows, their 20 + 1 + 40 + 0 + 3 + 17 = 81 children, and the object Last.
    EXPECT_EQ(g.object_count(), 6u + 81u + 1u);
    return write_json(dump_state(g));
  };
  std::string fast = scene(false);
  // Row 2 has 40 children, so C39 is its last. Finding it shows that the longest list was not cut
  // short, and that the dump is not the empty string of a failed parse.
  EXPECT_NE(fast.find("R2/C39"), std::string::npos);
  EXPECT_EQ(fast, scene(true));
}

TEST(SceneData, AppliersKeepTheirValueThroughCopiesAndMoves) {
  // Small setters live inside the applier, large ones on the heap: both must copy and move cleanly.
  struct Big {
    // Makes the second lambda's capture far larger than the first one's, which holds a single
    // reference, so that the two are stored differently.
    char pad[96] = {};
  };
  int seen = 0;
  Applier small = [&seen](Component&, const BuildContext&) { seen += 1; };
  // The padding is zero, so each call adds 10. Adding pad[0] makes the sum depend on the copied
  // bytes and not just on the call being made.
  Applier big = [&seen, b = Big{}](Component&, const BuildContext&) { seen += 10 + b.pad[0]; };
  Game g;
  Component& c = g.create_object("Holder").add<SceneTestTarget>();
  BuildContext ctx;
  // The braces copy both appliers, so the originals are still full and can be moved in afterwards.
  // The list then adds 1, 10, 1 and 10.
  std::vector<Applier> all{small, big};
  all.push_back(std::move(small));
  all.push_back(std::move(big));
  std::vector<Applier> copies = all;
  // Destroys the first list before the copies are used, so a copy that shared its heap value with
  // the original would now be reading freed memory.
  all.clear();
  copies.reserve(copies.capacity() * 2);  // moves every one again
  Applier assigned;
  assigned = copies[1];
  // Puts a large value over a small one, so the target has to change its way of storing. The list
  // now adds 1 + 10 + 10 + 10, and the separately assigned applier adds another 10, which gives
  // 41.
  copies[2] = copies[3];
  for (const Applier& a : copies) a(c, ctx);
  assigned(c, ctx);
  EXPECT_EQ(seen, 1 + 10 + 10 + 10 + 10);
  // A moved-from applier must test as empty, so that it can be told from one that is still able to
  // run.
  EXPECT_FALSE(small);
  EXPECT_FALSE(big);
}

struct BrokenCase {
  const char* what;
  std::string text;
  std::vector<std::string> expected;  // substrings of the errors, in order of appearance
  // Makes the test library print the short description when it shows a parameter. One case holds
  // more than a megabyte of text, which would otherwise end up in the output.
  friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.what; }
};

class BrokenScene : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenScene, IsRefusedWithALocatedMessage) {
  const BrokenCase& c = GetParam();
  // Knows no template and says so. A case that expects "no template" therefore tests that the
  // loader's own message is passed on, while a malformed name must be refused with a different
  // one.
  TemplateLoader none = [](std::string_view n, std::string& e) -> TemplateRef {
    e = "no template \"" + std::string(n) + "\"";
    return nullptr;
  };
  auto r = parse_scene(c.text, "s.json", none);
  ASSERT_FALSE(r) << c.what;
  std::string all = joined(r.errors);
  // Each search starts where the one before it matched, so the expected pieces must appear in the
  // order given. Other text may stand between them.
  size_t at = 0;
  for (const std::string& e : c.expected) {
    size_t found = all.find(e, at);
    EXPECT_NE(found, std::string::npos) << c.what << ": expected \"" << e << "\" in:\n" << all;
    if (found != std::string::npos) at = found;
  }
  // Bad input is quoted in shortened form. The class name of 1048576 bytes must show only its
  // first 60 characters and its length, or one bad file could flood the log.
  for (const std::string& e : r.errors) EXPECT_LT(e.size(), 1000u) << "a message echoes too much";
}

std::string scene_with(const std::string& object) { return "{\"objects\": [\n" + object + "\n]}"; }

// Lines and columns count from 1, and for an unknown or repeated key the place is that of its
// value: in {"object": []} the key starts at column 2, but the message says 12, where the list
// begins. Two limits apply to numbers: 1e309 is beyond a double and fails as JSON, while 1e39 is a
// valid double and is refused only when a float has to hold it.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenScene,
    testing::Values(
        BrokenCase{"missing comma",
                   "{\"objects\": [\n  {\"name\": \"A\"\n   \"tag\": \"B\"}]}",
                   {"s.json:3:4: bad JSON: expected ',' or '}'"}},
        BrokenCase{"unterminated string",
                   "{\"objects\": [{\"name\": \"A}]}\n",
                   {"s.json:1:23: bad JSON: string not closed on its line"}},
        BrokenCase{"trailing comma",
                   "{\"objects\": [\n {\"name\": \"A\"},\n]}",
                   {"s.json:3:1: bad JSON: trailing comma before ']'"}},
        BrokenCase{"text after the end", "{\"objects\": []} x", {"s.json:1:17: bad JSON: unexpected text"}},
        BrokenCase{"empty file", "", {"s.json", "empty"}},
        BrokenCase{"duplicate key",
                   "{\"objects\": [{\"name\": \"A\",\n \"name\": \"B\"}]}",
                   {"s.json:2:10: the key \"name\" appears twice in one object (first at line 1)"}},
        BrokenCase{"unknown top-level key",
                   "{\"object\": []}",
                   {"s.json:1:12: unknown key \"object\" at the top of a scene (did you mean objects?)"}},
        BrokenCase{
            "unknown object key",
            scene_with("{\"name\": \"A\", \"positon\": [0, 0, 0]}"),
            {"s.json:2:26: object \"A\": unknown key \"positon\" of an object (did you mean position"}},
        BrokenCase{"unknown class",
                   scene_with("{\"name\": \"A\", \"children\": [{\"name\": \"B\", \"components\": "
                              "[{\"class\": \"SceneTestGunn\"}]}]}"),
                   {"s.json:2:67: object \"A/B\": unknown component class \"SceneTestGunn\" (did you mean "
                    "SceneTestGun"}},
        BrokenCase{"unknown field",
                   scene_with("{\"name\": \"A\", \"components\": [{\"class\": \"SceneTestGun\", \"fields\": "
                              "{\"FireRat\": 1}}]}"),
                   {"object \"A\", component SceneTestGun: unknown field \"FireRat\" of SceneTestGun (did "
                    "you mean FireRate"}},
        BrokenCase{"wrong field type",
                   scene_with("{\"name\": \"A\", \"components\": [{\"class\": \"SceneTestGun\", \"fields\": "
                              "{\"FireRate\": \"fast\"}}]}"),
                   {"s.json:2:79: object \"A\", component SceneTestGun, field \"FireRate\": expected a "
                    "number, got the string \"fast\""}},
        BrokenCase{"fraction for a whole number",
                   scene_with("{\"name\": \"A\", \"components\": [{\"class\": \"SceneTestGun\", \"fields\": "
                              "{\"Bullets\": 1.5}}]}"),
                   {"field \"Bullets\": expected a whole number, got the number 1.5"}},
        BrokenCase{"bad list item",
                   scene_with("{\"name\": \"A\", \"components\": [{\"class\": \"SceneTestGun\", \"fields\": "
                              "{\"Steps\": [1, \"x\"]}}]}"),
                   {"field \"Steps\": expected item 1: a number"}},
        BrokenCase{"bad rotation",
                   scene_with("{\"name\": \"A\", \"rotation\": [0, 90]}"),
                   {"object \"A\": \"rotation\": expected Euler angles [x, y, z] in degrees or {\"quat\": "
                    "[x, y, z, w]}, got the list [0, 90]"}},
        BrokenCase{"a number no float holds",
                   scene_with("{\"name\": \"A\", \"position\": [1e39, 0, 0]}"),
                   {"object \"A\": \"position\": expected a list of 3 numbers [x, y, z] (1e+39 is beyond a "
                    "float's range, +-3.40282e+38), got the list [1e+39, 0, 0]"}},
        BrokenCase{"layer out of range",
                   scene_with("{\"name\": \"A\", \"layer\": 32}"),
                   {"object \"A\": \"layer\": expected a layer number 0..31"}},
        BrokenCase{"name with a slash",
                   scene_with("{\"name\": \"A/B\"}"),
                   {"expected a non-empty name without '/'"}},
        BrokenCase{
            "dangling reference",
            scene_with("{\"name\": \"A\", \"children\": [{\"name\": \"Cam\"}], \"components\": [{\"class\": "
                       "\"SceneTestGun\", "
                       "\"fields\": {\"cam\": {\"ref\": \"A/Camm\"}}}]}"),
            {"field \"cam\": reference \"A/Camm\" finds no object in the scene", "(did you mean A/Cam?)"}},
        BrokenCase{"reference to an object without the class",
                   scene_with("{\"name\": \"A\", \"components\": [{\"class\": \"SceneTestGun\", \"fields\": "
                              "{\"target\": {\"ref\": \"A\"}}}]}"),
                   {"reference \"A\": that object has no SceneTestTarget component (it has SceneTestGun)"}},
        BrokenCase{"missing template",
                   scene_with("{\"name\": \"A\", \"components\": [{\"class\": \"SceneTestGun\", \"fields\": "
                              "{\"Bullet\": {\"template\": \"Nope\"}}}]}"),
                   {"field \"Bullet\": no template \"Nope\""}},
        BrokenCase{"template name leaving the folder",
                   scene_with("{\"name\": \"A\", \"components\": [{\"class\": \"SceneTestGun\", \"fields\": "
                              "{\"Bullet\": {\"template\": \"../x\"}}}]}"),
                   {"template name \"../x\" is not a valid resource name"}},
        BrokenCase{"templates in a cycle",
                   "{\"templates\": {\n"
                   " \"A\": {\"components\": [{\"class\": \"SceneTestGun\", \"fields\": {\"Bullet\": "
                   "{\"template\": \"B\"}}}]},\n"
                   " \"B\": {\"components\": [{\"class\": \"SceneTestGun\", \"fields\": {\"Bullet\": "
                   "{\"template\": \"A\"}}}]}}}",
                   {"template \"A\": templates refer to each other in a cycle: A -> B -> A"}},
        BrokenCase{"template reference outside its template",
                   "{\"templates\": {\"T\": {\"components\": [{\"class\": \"SceneTestGun\", \"fields\": "
                   "{\"cam\": {\"ref\": \"Other\"}}}]}},"
                   " \"objects\": [{\"name\": \"Other\"}]}",
                   {"template \"T\", object \"Object\", component SceneTestGun, field \"cam\": reference "
                    "\"Other\" finds no object in the template"}},
        BrokenCase{"number out of range",
                   "{\"objects\": [\n  {\"name\": \"A\", \"layer\": 1e309}]}",
                   {"s.json:2:26: bad JSON: number out of range"}},
        BrokenCase{"lone surrogate escape",
                   "{\"objects\": [\n  {\"name\": \"A\\ud800\"}]}",
                   {"s.json:2:14: bad JSON: bad \\u escape: a lone UTF-16 surrogate"}},
        BrokenCase{"byte-order mark",
                   "\xEF\xBB\xBF{\"objects\": []}",
                   {"s.json:1:1: bad JSON: the file starts with a byte-order mark"}},
        BrokenCase{
            "float beyond the float range",
            scene_with("{\"name\": \"A\", \"components\": [{\"class\": \"SceneTestPlain\", \"fields\": "
                       "{\"Speed\": 1e39, \"Aim\": [0, -1e39, 0]}}]}"),
            {"s.json:2:78: object \"A\", component SceneTestPlain, field \"Speed\": expected a number "
             "within the float range",
             "field \"Aim\": expected a list of 3 numbers [x, y, z]"}},
        BrokenCase{"class name of a megabyte",
                   scene_with("{\"name\": \"A\", \"components\": [{\"class\": \"" +
                              std::string(1 << 20, 'K') + "\"}]}"),
                   {"unknown component class \"" + std::string(60, 'K') + "...\" (1048576 bytes)"}},
        BrokenCase{"every error is reported",
                   scene_with("{\"name\": \"A\", \"tag\": 5},\n{\"name\": \"B\", \"active\": 1}"),
                   {"s.json:2:22: object \"A\": \"tag\": expected a non-empty string, got the number 5",
                    "s.json:3:25: object \"B\": \"active\": expected true or false"}}),
    [](const testing::TestParamInfo<BrokenCase>& i) {
      std::string n = i.param.what;
      // The test library wants names of plain letters, digits and underscores, and no two alike,
      // so descriptions must differ in more than punctuation. The cast is needed because isalnum
      // is undefined for negative char values.
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(SceneData, BrokenSceneLeavesTheRunningGameAlone) {
  TempGame t("keep");
  t.write("manifest.json", R"({"scenes": ["Good", "Bad"], "start": "Good"})");
  t.write("scenes/Good.json", R"({"objects": [{"name": "Keeper"}]})");
  t.write("scenes/Bad.json", R"({"objects": [{"name": "X", "components": [{"class": "NoSuchClass"}]}]})");
  Game::Options o;
  o.game_dir = t.dir;
  Game g(o);
  ASSERT_TRUE(g.open_scene("Good"));
  // Two ways to fail: Bad is in the build list but does not parse, and Missing is not in the list
  // at all. Both must be reported by the return value and in the log.
  EXPECT_FALSE(g.load_scene("Bad"));
  EXPECT_FALSE(g.load_scene("Missing"));
  // A frame is run before looking, so a load that was refused but still took effect later would be
  // seen.
  g.step(1 / 60.0f);
  EXPECT_EQ(g.scene_name(), "Good");
  EXPECT_NE(g.find("Keeper"), nullptr);
  EXPECT_EQ(g.find("X"), nullptr);
  std::string log = joined(g.log().lines());
  EXPECT_NE(log.find("Bad.json:1:53: object \"X\": unknown component class \"NoSuchClass\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("scene \"Missing\" is not in the game's build list"), std::string::npos) << log;
}

// A component built to load another name of a scene loads that scene, under the scene's own name.
TEST(SceneData, AnAliasLoadsItsSceneUnderTheScenesName) {
  TempGame t("alias");
  t.write("manifest.json", R"({"scenes": ["Good", "Menu"], "start": "Good", "aliases": {"1": "Menu"}})");
  t.write("scenes/Good.json", R"({"objects": [{"name": "Keeper"}]})");
  t.write("scenes/Menu.json", R"({"objects": [{"name": "Title"}]})");
  Game::Options o;
  o.game_dir = t.dir;
  Game g(o);
  ASSERT_TRUE(g.open_scene("Good"));
  ASSERT_TRUE(g.load_scene("1"));
  g.step(1 / 60.0f);
  EXPECT_EQ(g.scene_name(), "Menu");
  // The index is the scene's place in the list, counted from 0: Menu stands second. It does not
  // come from the digit in the alias, as the manifest test shows by letting "1" name the scene
  // with index 0.
  EXPECT_EQ(g.scene_index(), 1);
  EXPECT_NE(g.find("Title"), nullptr);
}

TEST(SceneData, PipesInPlaceOfTheManifestOrASceneAreRefusedAtOnce) {
  TempGame t("pipes");
  // Opening a pipe to read waits until someone opens it to write. Nobody does here, so a loader
  // that opened first and asked later would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((t.dir / "manifest.json").c_str(), 0600), 0);
  auto manifest = load_manifest(t.dir);
  ASSERT_FALSE(manifest);
  EXPECT_NE(joined(manifest.errors).find("manifest.json: is not a regular file"), std::string::npos)
      << joined(manifest.errors);

  // The pipe has to go before the real manifest is written under its name: opening a pipe for
  // writing would wait for a reader.
  std::filesystem::remove(t.dir / "manifest.json");
  t.write("manifest.json", R"({"scenes": ["Good", "Pipe"], "start": "Good"})");
  t.write("scenes/Good.json", R"({"objects": [{"name": "Keeper"}]})");
  ASSERT_EQ(::mkfifo((t.dir / "scenes" / "Pipe.json").c_str(), 0600), 0);
  Game::Options o;
  o.game_dir = t.dir;
  Game g(o);
  ASSERT_TRUE(g.open_scene("Good"));
  // Being in the build list is not enough; the file behind the name is checked when the scene is
  // loaded, and the running scene stays.
  EXPECT_FALSE(g.load_scene("Pipe"));
  g.step(1 / 60.0f);
  EXPECT_NE(g.find("Keeper"), nullptr);
  EXPECT_NE(joined(g.log().lines()).find("Pipe.json: is not a regular file"), std::string::npos)
      << joined(g.log().lines());
}

TEST(SceneData, FilesReadAsTheirTextWouldBe) {
  // Files are read in pieces into a buffer the parser walks in place: sizes around a piece and
  // an empty or broken file must read as the same text handed over directly.
  TempGame t("sizes");
  // Builds a valid scene of exactly the given size by filling the label. The size must be at least
  // that of the fixed text around it, because the subtraction is unsigned and would wrap to a huge
  // length.
  auto scene_of = [](size_t bytes) {
    std::string s =
        R"({"objects": [{"name": "A", "components": [{"class": "SceneTestPlain", "fields": {"Label": ")";
    const std::string tail = R"("}}]}]})";
    s.append(bytes - s.size() - tail.size(), 'x');
    return s + tail;
  };
  // After an empty and a cut-off text come the sizes 65535, 65536 and 65537, one byte to each side
  // of 64 KiB, and one of 204800 that needs several pieces.
  const std::string texts[] = {"",
                               "{\"objects\": [",
                               scene_of(64 * 1024 - 1),
                               scene_of(64 * 1024),
                               scene_of(64 * 1024 + 1),
                               scene_of(200 * 1024)};
  for (const std::string& text : texts) {
    t.write("scenes/S.json", text);
    auto from_file = load_scene_file(t.dir / "scenes" / "S.json", TemplateLoader{});
    // Is given the same path as its source name, since messages begin with it and the two error
    // lists are compared whole.
    auto direct = parse_scene(text, (t.dir / "scenes" / "S.json").string(), TemplateLoader{});
    ASSERT_EQ(bool(from_file), bool(direct)) << text.size() << " bytes";
    EXPECT_EQ(from_file.errors, direct.errors) << text.size() << " bytes";
    // For the empty and the cut-off text, agreeing on the errors is all there is to check, as no
    // scene exists to build.
    if (!direct) continue;
    EXPECT_EQ(from_file.value->roots.size(), 1u);
    Game g;
    g.activate_scene(from_file.value);
    // Counts the filling letters in the whole text. This works because the fixed parts contain no
    // x, so a letter lost or doubled where two pieces meet shows up in the length.
    EXPECT_EQ(g.find("A")->get<SceneTestPlain>()->Label,
              std::string(std::count(text.begin(), text.end(), 'x'), 'x'))
        << text.size() << " bytes";
  }
}

TEST(SceneData, TemplateFilesAndAssetsResolveInsideTheGameFolder) {
  TempGame t("files");
  t.write("manifest.json", R"({"scenes": ["S"], "start": "S", "layers": {"names": ["Default", "Shots"]}})");
  // These four bytes are no complete sound, and yet the name is accepted below: the check concerns
  // the name and where the file lies.
  t.write("assets/audio/shot.wav", "RIFF");
  t.write("templates/Shell.json",
          R"({"name": "Shell", "layer": "Shots", "components": [{"class": "SceneTestGun",
      "fields": {"shot": {"asset": "audio/shot.wav"}, "Bullet": {"template": "fx/Spark"}}}]})");
  t.write("templates/fx/Spark.json", R"({"name": "Spark"})");
  // A template that names itself would load for ever if the loader did not keep track of what it
  // is in the middle of loading.
  t.write("templates/Loop.json",
          R"({"components": [{"class": "SceneTestGun", "fields": {"Bullet": {"template": "Loop"}}}]})");
  // The name itself is harmless and lies in the right folder. Only following the link shows that
  // the file is somewhere else.
  std::filesystem::create_symlink("/etc/hostname", t.dir / "assets" / "audio" / "escape.wav");
  Game::Options o;
  o.game_dir = t.dir;
  Game g(o);

  std::string error;
  // No scene has been opened yet: template files can be found with just the game folder and its
  // manifest.
  TemplateRef shell = g.find_template("Shell", error);
  ASSERT_TRUE(shell) << error;
  SceneObject* s = g.spawn(shell, {}, {});
  // The manifest lists Default and then Shots, so the layer name in the template becomes number 1.
  EXPECT_EQ(s->layer(), 1);
  auto* gun = s->get<SceneTestGun>();
  ASSERT_TRUE(gun->Bullet);
  EXPECT_EQ(gun->Bullet->root.name, "Spark");

  // A file template sees only files, not the templates of the scene that happens to be active.
  t.write("templates/UsesSceneOnly.json",
          R"({"components": [{"class": "SceneTestGun", "fields": {"Bullet": {"template": "Local"}}}]})");
  t.write("scenes/S.json", R"({"objects": [], "templates": {"Local": {"name": "Local"}}})");
  // The scene has to be active and to hold a template called Local, or the refusal below would
  // prove nothing about keeping the two kinds apart.
  ASSERT_TRUE(g.open_scene("S"));
  EXPECT_FALSE(g.find_template("UsesSceneOnly", error));
  EXPECT_NE(error.find("no template \"Local\""), std::string::npos) << error;

  EXPECT_FALSE(g.find_template("Loop", error));
  EXPECT_NE(error.find("template \"Loop\" refers back to itself"), std::string::npos) << error;

  struct AssetCase {
    const char* name;
    const char* expected;  // "" = accepted
  };
  for (const AssetCase& c :
       {AssetCase{"audio/shot.wav", ""}, AssetCase{"builtin:beep", ""},
        AssetCase{"audio/none.wav", "not found"}, AssetCase{"../manifest.json", "not a valid asset name"},
        AssetCase{"audio/escape.wav", "outside the game's assets folder"}}) {
    std::string e = check_asset(t.dir, "audio", c.name);
    // An empty expectation stands for acceptance and is compared exactly. Searching for an empty
    // string would succeed in any message and so hide a wrong refusal.
    if (*c.expected == 0)
      EXPECT_EQ(e, "") << c.name;
    else
      EXPECT_NE(e.find(c.expected), std::string::npos) << c.name << ": " << e;
  }
}

TEST(SceneData, ManifestReadsAndChecksItsParts) {
  TempGame t("manifest");
  t.write("manifest.json", R"({"scenes": ["Menu", "Level1"], "start": "Level1",
      "settings": {"clock_url": "https://time.example/now"},
      "layers": {"names": ["Default", "Bullet", "Target"], "ignore_collisions": [["Bullet", "Bullet"], [0, "Target"]]}})");
  auto m = load_manifest(t.dir);
  ASSERT_TRUE(m) << joined(m.errors);
  EXPECT_EQ(m.value->index_of("Level1"), 1);
  EXPECT_EQ(m.value->setting("clock_url"), "https://time.example/now");
  EXPECT_EQ(m.value->setting("missing", "x"), "x");
  // Names become their positions and may be mixed with numbers: Bullet with itself gives {1, 1},
  // and [0, "Target"] gives {0, 2}.
  EXPECT_EQ(m.value->ignored_layer_pairs, (std::vector<std::pair<int, int>>{{1, 1}, {0, 2}}));

  // Other names of scenes: each names a scene of the list and is none itself.
  t.write("manifest.json",
          R"({"scenes": ["Menu", "Level1"], "start": "Menu", "aliases": {"1": "Menu", "L1": "Level1"}})");
  m = load_manifest(t.dir);
  ASSERT_TRUE(m) << joined(m.errors);
  EXPECT_EQ(m.value->index_of("1"), 0);
  // An alias is turned into the scene's own name, and a name that is already a scene's comes back
  // unchanged, so callers need not know which of the two they hold.
  EXPECT_EQ(m.value->resolve("L1"), "Level1");
  EXPECT_EQ(m.value->resolve("Level1"), "Level1");
  EXPECT_EQ(m.value->index_of("L2"), -1);

  t.write("manifest.json",
          R"({"scenes": ["Menu", "Menu"], "start": "Lvl", "aliases": {"Menu": "Menu", "x": "Levl1"},
      "layers": {"names": ["Bullet"], "ignore_collisions": [["Bulet", 0]]}, "setting": {}})");
  // One manifest carries many mistakes, since reading must go on after the first and collect them
  // all. Each message is searched from the start, so their order is left open here.
  m = load_manifest(t.dir);
  ASSERT_FALSE(m);
  std::string all = joined(m.errors);
  for (const char* e : {"scene \"Menu\" is listed twice",
                        "expected a layer name of \"names\" or a number 0..31, got the string \"Bulet\" (did "
                        "you mean Bullet?)",
                        "unknown key \"setting\" of the manifest (did you mean settings?)",
                        "scene \"Lvl\" is not in the build list",
                        "name \"Menu\" is no valid scene name, or a scene of the build list",
                        "name \"x\": expected a scene of the build list, got the string \"Levl1\""})
    EXPECT_NE(all.find(e), std::string::npos) << e << " in:\n" << all;
}

TEST(Json, WritesStableShortestNumbersAndEscapes) {
  Value v = Value::map({{"f", Value::of(0.1f)},
                        {"d", Value::of(0.1)},
                        {"i", Value::of(3)},
                        {"neg0", Value::of(-0.0f)},
                        {"s", Value::of("a\"b\n")},
                        {"v", Value::list({Value::of(1.5f), Value::of(2)})}});
  // The float 0.1f is not the double 0.1, yet both are written with the fewest digits that
  // identify them in their own type. Negative zero loses its sign, so two dumps cannot differ by
  // that alone.
  EXPECT_EQ(write_json(v, -1), R"({"f":0.1,"d":0.1,"i":3,"neg0":0,"s":"a\"b\n","v":[1.5, 2]})");
  std::string error;
  auto back = parse_json(write_json(v), "x.json", error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(write_json(*back), write_json(v));
  EXPECT_EQ(back->find("v")->loc.line, 7u);
}

TEST(Json, BytesThatAreNotUtf8AreEscapedSoTheDumpStaysValid) {
  // Stray, cut, overlong and surrogate sequences beside well-formed characters, as a store string
  // may hold them.
  const std::string bytes = "ok \xff \xc3\xa9 \xe2\x82 \xc0\xaf \xed\xa0\x80 \xf0\x9f\x8e\xaf";
  // Each byte that is not part of a well-formed character is escaped by itself: the cut pair e2 82
  // gives two escapes, while the complete c3 a9 passes through. Reading the text back gives the
  // character U+00FF for the byte ff, so such strings do not return to their original bytes.
  EXPECT_EQ(write_json(Value::list({Value::of(bytes)}), -1),
            "[\"ok \\u00ff \xc3\xa9 \\u00e2\\u0082 \\u00c0\\u00af \\u00ed\\u00a0\\u0080 \xf0\x9f\x8e\xaf\"]");
  Game g;
  ASSERT_TRUE(g.store().set_string("PlayerName", bytes));
  // The process id in the name keeps test runs going on at the same time from writing to each
  // other's file.
  const auto file =
      std::filesystem::temp_directory_path() / ("sg_dump_utf8_" + std::to_string(::getpid()) + ".json");
  std::string error;
  ASSERT_TRUE(write_state_dump(g, file, error)) << error;
  std::ifstream in(file, std::ios::binary);
  const std::string dump((std::istreambuf_iterator<char>(in)), {});
  std::filesystem::remove(file);
  // The dump as a whole must still parse, which a single raw byte from the store would prevent.
  // The search after it makes sure the string is really in there.
  EXPECT_TRUE(parse_json(dump, "dump.json", error)) << error;
  EXPECT_NE(dump.find("\"ok \\u00ff \xc3\xa9"), std::string::npos);
}

}  // namespace
}  // namespace sg
