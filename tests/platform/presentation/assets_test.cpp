/*
 * Checks how asset names become textures, meshes, sounds and animation sets, using real files in a
 * scratch folder and generated built-ins. A field decoder records each good reference in a
 * DecodeContext, and the registry behind assets_of hands back the result it has kept for a name.
 * The file readers are also called directly and must give a reason in an error string when they
 * fail. The background-load test joins these paths and depends on order: write the files, start
 * the load, run one frame, then delete the assets.
 */
#include "platform/presentation/assets.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/presentation/animation.hpp"
#include "platform/presentation/audio.hpp"
#include "platform/presentation/gui.hpp"
#include "platform/presentation/render.hpp"
#include "support/configure.hpp"

namespace sg {
namespace {

struct AssetDir : ::testing::Test {
  // One folder per test process: CTest runs the tests of this fixture side by side.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sg_assets_test_" + std::to_string(getpid()));
  void SetUp() override {
    std::filesystem::create_directories(dir / "assets" / "tex");
    // A PNG header is all the headless side reads: signature, IHDR of 3 x 2 pixels.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D',
                                 'R',  0,   0,   0,   3,    0,    0,    0,    2, 8, 2, 0,  0,   0};
    // The array is 29 bytes: 8 of signature, 8 of chunk length and type, 13 of IHDR data, and no
    // pixels. The stream is a temporary, so the file is closed and complete when this statement
    // ends.
    std::ofstream(dir / "assets" / "tex" / "a.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png), sizeof png);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(AssetDir, ExistenceForTheSceneChecker) {
  Manifest m;
  m.dir = dir;
  // Built-in names belong to a kind, so crosshair, a texture, is not found as audio. The path
  // through ../assets leads to the same a.png accepted above: it is refused for climbing out of
  // the folder, not for being missing. The absolute path is refused too.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"audio", "builtin:shot", true},
      {"audio", "builtin:crosshair", false},
      {"texture", "builtin:scope", true},
      {"mesh", "builtin:capsule", true},
      {"texture", "tex/a.png", true},
      {"texture", "tex/b.png", false},
      {"texture", "../assets/tex/a.png", false},
      {"texture", "/etc/passwd", false},
  };
  for (auto [kind, name, exists] : cases)
    EXPECT_EQ(asset_exists(m, kind, name), exists) << kind << " " << name;
}

TEST_F(AssetDir, FieldsResolveOnceAndRecordTheirUse) {
  Game::Options o;
  o.game_dir = dir;
  Game g(o);
  SceneObject& obj = g.create_object("o");
  MeshRenderer& r = obj.add<MeshRenderer>();
  // The returned context lists the assets met in field order, including the texture nested inside
  // the material, so index 0 is the mesh and index 1 the texture.
  DecodeContext ctx =
      testing::configure(r, {{"mesh", testing::asset("builtin:cylinder")},
                             {"material", Value::map({{"texture", testing::asset("tex/a.png")}})}});
  ASSERT_EQ(ctx.asset_refs.size(), 2u);
  EXPECT_EQ(ctx.asset_refs[0].kind, "mesh");
  EXPECT_EQ(ctx.asset_refs[1].name, "tex/a.png");
  ASSERT_TRUE(r.material && r.material->texture);
  EXPECT_EQ(r.material->texture->width, 3);
  EXPECT_EQ(r.material->texture->height, 2);
  EXPECT_EQ(r.mesh.get(), assets_of(g).mesh("builtin:cylinder").get());  // cached

  // A missing file: the field is empty, one log line however often it is asked for.
  AudioSource& s = obj.add<AudioSource>();
  testing::configure(s, {{"clip", testing::asset("audio/none.wav")}});
  // This is the second request for the same missing name, after the one configure made. The
  // failure has to be remembered, or the log would hold two lines.
  assets_of(g).audio("audio/none.wav");
  EXPECT_FALSE(s.clip);
  EXPECT_EQ(g.log().lines().size(), 1u);
  EXPECT_NE(g.log().lines()[0].find("audio/none.wav"), std::string::npos);
}

// The buffer's 44 bytes hold 36 of positions (3 vertices x 3 floats x 4 bytes) and, from offset
// 36, 6 of indices (3 x 2 bytes). Byte lengths, offsets and counts must be changed together.
TEST_F(AssetDir, ReadsGltfMeshes) {
  // One triangle with 16-bit indices, its buffer inline.
  std::ofstream(dir / "assets" / "tri.gltf")
      << R"({"asset": {"version": "2.0"}, "buffers": [{"byteLength": 44,
    "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAAEAAAAAAAAABAAIAAAA="}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 6}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 2, 0]},
                  {"bufferView": 1, "componentType": 5123, "count": 3, "type": "SCALAR"}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}]})";
  std::string err;
  auto m = load_gltf_mesh(dir / "assets" / "tri.gltf", err);
  ASSERT_TRUE(m) << err;
  EXPECT_EQ(m->indices, (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(m->vertices[2].position, (Vec3{0, 2, 0}));
  EXPECT_EQ(m->bounds_max, (Vec3{1, 2, 0}));
  std::ofstream(dir / "assets" / "bad.gltf") << "{\"asset\": {\"version\": \"2.0\"}}";
  EXPECT_FALSE(load_gltf_mesh(dir / "assets" / "bad.gltf", err));
  EXPECT_NE(err.find("no mesh"), std::string::npos) << err;
}

TEST_F(AssetDir, FilesThatCannotBeReadSayWhyAndNeverBlock) {
  // A pipe in a file's place would block the frame for good; a folder or a stub says what it is.
  const std::filesystem::path a = dir / "assets";
  // Opening a pipe for reading waits until something opens it for writing, and nothing here does.
  // A reader that opened the path before checking its type would hang this test rather than fail
  // it.
  for (const char* name : {"pipe.png", "pipe.wav", "pipe.json", "pipe.gltf"})
    ASSERT_EQ(::mkfifo((a / name).c_str(), 0600), 0) << name;
  std::filesystem::create_directories(a / "folder.wav");
  std::ofstream(a / "stub.png", std::ios::binary) << "\x89PNG";
  auto image = [](const std::filesystem::path& f, std::string& e) {
    int w = 0, h = 0;
    return read_image_size(f, w, h, e);
  };
  auto wav = [](const std::filesystem::path& f, std::string& e) { return load_wav(f, e) != nullptr; };
  auto anim = [](const std::filesystem::path& f, std::string& e) { return load_anim_set(f, e) != nullptr; };
  auto gltf = [](const std::filesystem::path& f, std::string& e) { return load_gltf_mesh(f, e) != nullptr; };
  const struct {
    std::function<bool(const std::filesystem::path&, std::string&)> read;
    const char* file;
    const char* says;
  } cases[] = {
      {image, "pipe.png", "pipe.png: is not a regular file"},
      {wav, "pipe.wav", "pipe.wav: is not a regular file"},
      {anim, "pipe.json", "pipe.json: is not a regular file"},
      {gltf, "pipe.gltf", "pipe.gltf: is not a regular file"},
      {wav, "folder.wav", "folder.wav: is a folder, not a file"},
      {image, "stub.png", "stub.png: not a PNG file"},
      {image, "none.png", "none.png: cannot read the file"},
  };
  // The error string is new for each case, so a message left by an earlier reader cannot satisfy
  // the search.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(c.read(a / c.file, error)) << c.file;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
  }
}

// A scene loaded in the background has its assets read and decoded by the loading worker: they are
// the registry's once the read is taken, before any object is made, so the level's objects (and the
// templates it names) get them even when the files are gone by then. A faulty one is reported once,
// with the place in the scene that asked for it.
TEST_F(AssetDir, ABackgroundLoadReadsItsAssetsAhead) {
  auto write = [&](const std::string& rel, const std::string& text) {
    std::filesystem::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel) << text;
  };
  // The template gets a texture file of its own. If it shared a.png, Sign's reference alone would
  // be enough to make the template check pass.
  std::filesystem::copy_file(dir / "assets" / "tex" / "a.png", dir / "assets" / "tex" / "b.png");
  write("manifest.json", R"({"scenes": ["Menu", "Level"], "start": "Menu"})");
  write("scenes/Menu.json", R"({"objects": [{"name": "MenuRoot"}]})");
  // The line breaks matter: the faulty controller stands on the sixth line of this text, and the
  // log check looks for Level.json:6:.
  write("scenes/Level.json", R"({"objects": [
    {"name": "Sign", "components": [{"class": "SpriteRenderer", "fields": {"sprite": {"asset": "tex/a.png"}}}]},
    {"name": "Gun", "components": [{"class": "Animator", "fields": {"controller": {"asset": "anim/ok.json"}}},
                                   {"class": "Shoot3", "fields": {"sound": {"template": "Spark"}}}]},
    {"name": "Broken", "components": [
      {"class": "Animator", "fields": {"controller": {"asset": "anim/bad.json"}}}]}]})");
  // Only Gun's sound field names this template, so b.png is read ahead only if the loader follows
  // template references.
  write("templates/Spark.json", R"({"name": "Spark", "components": [
    {"class": "SpriteRenderer", "fields": {"sprite": {"asset": "tex/b.png"}}}]})");
  write("assets/anim/ok.json", R"({"states": [{"name": "Idle", "loop": true}], "default": "Idle"})");
  // The unknown key lenght makes this set faulty. Its value 1 is the 40th character, which gives
  // the bad.json:1:40 sought in the log, so editing the text before it moves the expected column.
  write("assets/anim/bad.json", R"({"states": [{"name": "Idle", "lenght": 1}]})");
  Game::Options o;
  o.game_dir = dir;
  Game g(o);
  assets_of(g);
  ASSERT_TRUE(g.open_scene("Menu"));
  auto load = g.load_scene_async("Level");
  g.step(1 / 60.0f);  // the read is taken at the end of this frame; the objects come after
  // From here a read from disk would fail, so what the objects receive must already be in the
  // registry.
  std::filesystem::remove_all(dir / "assets");
  // The limit of 20 frames makes a load that does not finish fail the next assertion instead of
  // looping for ever.
  for (int i = 0; i < 20 && !load->done && !load->failed; ++i) g.step(1 / 60.0f);
  ASSERT_TRUE(load->done) << load->error;
  const SpriteRenderer* sign = g.find("Sign")->get<SpriteRenderer>();
  ASSERT_TRUE(sign->sprite);
  EXPECT_EQ(sign->sprite->width, 3);
  ASSERT_TRUE(g.find("Gun")->get<Animator>()->controller);
  EXPECT_EQ(g.find("Gun")->get<Animator>()->controller->default_state, "Idle");
  EXPECT_TRUE(assets_of(g).texture("tex/b.png"));  // the template's, read ahead too
  EXPECT_FALSE(g.find("Broken")->get<Animator>()->controller);
  ASSERT_EQ(g.log().lines().size(), 1u) << g.log().lines()[0];
  const std::string& line = g.log().lines()[0];
  for (const char* part :
       {"Level.json:6:", "\"Broken\"", "Animator, field \"controller\"", "bad.json:1:40", "lenght"})
    EXPECT_NE(line.find(part), std::string::npos) << part << " in: " << line;
}

TEST(AssetFields, BadValuesSayWhatIsExpected) {
  const std::pair<Value, const char*> cases[] = {
      {Value::of("builtin:shot"), "{\"asset\""},
      {Value::map({{"asset", Value::of("../../x.wav")}}), "relative"},
      {Value::map({{"asset", Value::of(3)}}), "{\"asset\""},
  };
  // A refused value must return false, say what was expected, and add nothing to asset_refs. The
  // cases are a bare string, a path that climbs out, and a number in place of a name.
  for (auto& [v, needle] : cases) {
    DecodeContext ctx;
    std::string expected;
    EXPECT_FALSE(FieldCodec<AudioClipRef>::decode(v, ctx, expected));
    EXPECT_NE(expected.find(needle), std::string::npos) << expected;
    EXPECT_TRUE(ctx.asset_refs.empty());
  }
  DecodeContext ctx;
  std::string expected;
  EXPECT_FALSE(FieldCodec<GuiStyle>::decode(Value::map({{"font_size", Value::of("big")}}), ctx, expected));
  EXPECT_NE(expected.find("font_size"), std::string::npos);
  EXPECT_FALSE(FieldCodec<MaterialRef>::decode(Value::map({{"colour", Value::of(1)}}), ctx, expected));
  EXPECT_NE(expected.find("colour"), std::string::npos);
}

TEST(BuiltinAssets, MeshesAndTexturesAreWellFormed) {
  for (const std::string& n : builtin_asset_names("mesh")) {
    auto m = make_builtin_mesh(n);
    ASSERT_TRUE(m) << n;
    ASSERT_EQ(m->indices.size() % 3, 0u) << n;
    for (uint32_t i : m->indices) ASSERT_LT(i, m->vertices.size()) << n;
    EXPECT_GT(m->bounds_radius(), 0.4f) << n;
  }
  auto cross = make_builtin_texture("crosshair");
  ASSERT_TRUE(cross);
  // Row times width plus column gives the pixel, at 4 bytes each with alpha last. In a 64 x 64
  // image that would be (32 * 64 + 32) * 4 = 8320, with alpha at 8323.
  size_t centre = (static_cast<size_t>(cross->height / 2) * cross->width + cross->width / 2) * 4;
  EXPECT_EQ(cross->rgba[centre + 3], 255);  // opaque at its centre
  EXPECT_EQ(cross->rgba[3], 0);             // clear in its corner
}

}  // namespace
}  // namespace sg
