/*
 * Checks how measured distances become shared values, stored records and label text. A measurer
 * publishes the distance between two objects in shared state and raises a stored best, while
 * labels and record displays turn either of them into text. The tests build small scenes, step
 * frames, then compare shared value, store and labels. The last one runs its first writer in a
 * child process, so the record reaches the later games only through the store file.
 */
#include "scoring/distances.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "core/saved_state.hpp"
#include "platform/runtime/game.hpp"
#include "platform/store/store.hpp"
#include "scoring/records.hpp"
#include "support/frames.hpp"

namespace sg {
namespace {

using sg::testkit::kFrame;

TEST(Distances, RoundToCentimetresWithHalvesToEven) {
  // 57.125 and 57.375 are exact in binary, so they are true halves of a centimetre: 5712.5 goes
  // down to the even 5712 and 5737.5 up to the even 5738.
  EXPECT_FLOAT_EQ(round_to_centimetres(57.125f), 57.12f);
  EXPECT_FLOAT_EQ(round_to_centimetres(57.375f), 57.38f);
  EXPECT_FLOAT_EQ(round_to_centimetres(3.14159f), 3.14f);
}

/// A player named "playerr" at the origin and a landing point `d` metres down the z axis.
SceneObject& landing(Game& g, float d) {
  // Only the first landing in a game creates the player; later ones are measured from the same
  // object.
  if (!g.find(kPlayerObjectName)) g.create_object(kPlayerObjectName);
  SceneObject& o = g.create_object("Landing");
  o.transform().set_position({0, 0, d});
  return o;
}

TEST(Distances, ShotMeasurersRaiseTheirRecordOnlyWhenStrictlyGreaterAndTruncateIntRecords) {
  Game g;
  landing(g, 120.4f).add<Measure<"DiatanceInt_Sart">>();
  landing(g, 80.25f).add<Measure<"All_buttle">>();
  g.step(kFrame);
  // The shared distance keeps its fraction while the integer record drops it: 120.4 is published
  // whole and stored as 120. The other measurer writes a float key, so 80.25 survives.
  EXPECT_FLOAT_EQ(g.shared<MeasuredDistance<"DiatanceInt_Sart">>().distance, 120.4f);
  EXPECT_EQ(read_key(g.store(), keys::DistanceMax), 120);
  EXPECT_FLOAT_EQ(read_key(g.store(), keys::distance), 80.25f);
  // Shorter shots leave the records; 120.75 beats 120 and stores 120 again.
  landing(g, 50).add<Measure<"All_buttle">>();
  landing(g, 120.75f).add<Measure<"DiatanceInt_Sart">>();
  g.step(kFrame);
  EXPECT_FLOAT_EQ(read_key(g.store(), keys::distance), 80.25f);
  EXPECT_EQ(read_key(g.store(), keys::DistanceMax), 120);
  // Alld measures at once but saves only when asked.
  auto& alld = landing(g, 300).add<Measure<"Alld">>();
  // 300 would beat the stored 120, so an unchanged record after this frame proves that the save
  // waits for sDistance().
  g.step(kFrame);
  EXPECT_EQ(read_key(g.store(), keys::DistanceMax), 120);
  alld.sDistance();
  EXPECT_EQ(read_key(g.store(), keys::DistanceMax), 300);
}

TEST(Distances, WithoutAPlayerNothingIsMeasuredAndOneLineSaysSo) {
  Game g;
  g.create_object("Landing").add<Measure<"distance_r">>();
  // Three frames, because a message repeated every frame would then be counted three times instead
  // of once.
  for (int i = 0; i < 3; ++i) g.step(kFrame);
  EXPECT_FLOAT_EQ(g.shared<MeasuredDistance<"distance_r">>().distance, 0);
  EXPECT_EQ(read_key(g.store(), keys::distance), 0);
  int lines = 0;
  for (const std::string& l : g.log().lines())
    lines += l.find("no object is named \"playerr\"") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

TEST(Distances, TheCheckpointMeasurerFollowsEveryFrameAndLabelsShowWholeMetres) {
  Game g;
  SceneObject& cp = g.create_object("Checkpoint");
  SceneObject& runner = g.create_object("Runner");
  auto& m = runner.add<Measure<"distancee">>();
  // This measurer works from its checkpoint, left at the origin, so the runner's z is its
  // distance.
  m.checkpoint = cp;
  m.distancetext = g.create_object("DText").add<Label>();
  // Feeds both displays below: the shared 42.9 for the label and the record of 42 for the record
  // display.
  landing(g, 42.9f).add<Measure<"DiatanceInt_Sart">>();
  auto& shown = g.create_object("Shown").add<DistanceLabel<"DiatanceInt_text">>();
  shown.distancetext = g.create_object("MText").add<Label>();
  auto& rec = g.create_object("Rec").add<RecordShow<"DiatanceInt_saveupdate">>();
  rec.distancetext = g.create_object("RText").add<Label>();
  // The runner goes out to 12.5 and comes back to 11, so the live label and the record must end on
  // different values.
  for (float z : {10.f, 12.5f, 11.f}) {
    runner.transform().set_position({0, 0, z});
    g.step(kFrame);
  }
  EXPECT_EQ(m.distancetext->text, "D11.0  .m");
  EXPECT_FLOAT_EQ(read_key(g.store(), keys::Distance), 12.5f);  // the best, kept while it shrinks
  EXPECT_EQ(shown.distancetext->text, "m : 42");
  EXPECT_EQ(rec.distancetext->text, "Record :42");  // the record set in the same scene
}

// One record display, looked up by its registered class name. The stored values differ from key to
// key, so a display that reads the wrong key shows the wrong text.
struct RecordCase {
  const char* name;
  const char* text;  ///< shown with "Highscore" 7, "HiHeadScore" 3, "HiTScore" 9, "DistanceMax" 88,
                     ///< "distance" 80.4, "Distance" 12.5 stored
};
constexpr RecordCase kRecordCases[] = {
    {"GameMsave", "7"},
    {"SaveHeadScore", "3"},
    {"ScoreTsave", "9"},
    {"DiatanceInt_save", "88"},
    {"DiatanceInt_saveupdate", "Record :88"},
    {"distance_rSave", "80.4, M"},
    {"distanceeSave", "Distance : 12.5"},
};

TEST(RecordShows, ShowTheStoredRecord) {
  for (const RecordCase& c : kRecordCases) {
    SCOPED_TRACE(c.name);
    Game g;
    PersistentStore& s = g.store();
    // The records are stored before the display is added, so its first frame can already find
    // them.
    write_key(s, keys::Highscore, 7), write_key(s, keys::HiHeadScore, 3), write_key(s, keys::HiTScore, 9);
    write_key(s, keys::DistanceMax, 88), write_key(s, keys::distance, 80.4f),
        write_key(s, keys::Distance, 12.5f);
    Label& l = g.create_object("L").add<Label>();
    Component& r = g.create_object("R").add(*Registry::find(c.name));
    // The class is known only by name here, so its label field is filled through the field
    // descriptions: decode yields a setter for the reference "L", and build.find resolves that
    // name when the setter runs.
    for (const FieldInfo& f : r.class_info().fields)
      if (f.name != "save") {
        std::string expected;
        DecodeContext ctx;
        BuildContext build;
        build.game = &g;
        build.find = [&g](std::string_view p) { return g.find(p); };
        (*f.decode(Value::map({{"ref", Value::of(std::string("L"))}}), ctx, expected))(r, build);
      }
    g.step(kFrame);
    EXPECT_EQ(l.text, c.text);
  }
}

TEST(Records, AreNeverLoweredAcrossAKillBetweenTwoWrites) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // store.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("sg_records_" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(file);
  Game::Options o;
  o.store_path = file.string();
  // Each call builds a new Game on the same file and returns the record after one frame, so
  // nothing in memory links two calls.
  auto start = [&](float score) {
    Game g(o);
    g.create_object("S").add<savehiscorestart>().coinScore = score;
    g.step(kFrame);
    return read_key(g.store(), keys::Highscore);
  };
  // The first writer is killed right after its record is written.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    start(41.9f);  // 42.9 stores 42
    raise(SIGKILL);
  }
  int status = 0;
  // The child must have ended before the parent opens the same file; the next check makes sure
  // that a signal ended it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  // One is added to the score before the comparison, so 10 counts as 11 and stays below 42.
  EXPECT_EQ(start(10), 42);     // a lower start leaves it
  EXPECT_EQ(start(42.5f), 43);  // 43.5 beats it
  std::filesystem::remove(file);
  // The store may keep these two files beside the main one; removing a file that does not exist is
  // no error.
  std::filesystem::remove(file.string() + "-wal");
  std::filesystem::remove(file.string() + "-shm");
}

}  // namespace
}  // namespace sg
