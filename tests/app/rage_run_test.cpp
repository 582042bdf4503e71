// Rage mode through the executable on the shipped content: 31 scripted horn pick-ups start it
// (speed 40, a wider view, the horns shrunk), and five seconds later it is over (speed 30); a
// run that fails at the end of the track in rage stays failed when rage ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/store/store.h"
#include "game/flow/stored_settings.h"
#include "tests/app/run_binary.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class RageRunTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "stampedo-rage-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    // Tap to play at frame 40; the rig runs from about frame 130; 31 pick-ups at frames 200 to 230.
    std::ofstream script(dir / "rage.jsonl");
    script << "{\"frame\": 40, \"tap\": [270, 430]}\n";
    for (int frame = 200; frame <= 230; ++frame) script << "{\"frame\": " << frame << ", \"pickup\": \"Horn\"}\n";
  }
  void TearDown() override { fs::remove_all(dir); }
  json Run(int frames) {
    const fs::path report = dir / ("report" + std::to_string(frames) + ".json");
    const app_test::Outcome run =
        app_test::Stampedo("--headless --seed 3 --frames " + std::to_string(frames) + " --data-dir '" +
                           (dir / ("data" + std::to_string(frames))).string() + "' --input '" + (dir / "rage.jsonl").string() +
                           "' --report '" + report.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Error:"), std::string::npos) << run.output;
    std::ifstream in(report);
    return json::parse(in, nullptr, false);
  }
};

TEST_F(RageRunTest, ThirtyOnePickUpsStartRageAndFiveSecondsLaterItEndsAtSpeedThirty) {
  const json before = Run(199);
  ASSERT_FALSE(before.is_discarded());
  // The bull's own pick-ups on the way count too: the scripted ones come on top of those.
  EXPECT_EQ(before["rage"]["active"], false);
  const int picked = before["rage"]["counter"].get<int>();
  EXPECT_LT(picked, 31);
  EXPECT_EQ(before["horns"]["stage"], std::min(picked, 4));
  EXPECT_EQ(before["rig"]["speed"], 22.0);
  EXPECT_EQ(before["rig"]["moving"], true);
  const double view = before["fieldOfView"].get<double>();
  const int theme = before["theme"].get<int>();
  EXPECT_GE(theme, 0);
  EXPECT_LT(theme, 8);

  const json rage = Run(290);  // one second into rage
  ASSERT_FALSE(rage.is_discarded());
  EXPECT_EQ(rage["faults"], 0);
  EXPECT_EQ(rage["rage"], (json{{"active", true}, {"counter", 1}}));
  EXPECT_EQ(rage["rig"]["speed"], 40.0);
  EXPECT_EQ(rage["rig"]["moving"], true);
  EXPECT_NEAR(rage["fieldOfView"].get<double>(), view + 10.0, 0.5) << "about ten degrees wider";
  EXPECT_EQ(rage["horns"]["stage"], 1) << "shrunk back from the top stage";
  EXPECT_EQ(rage["theme"], theme) << "the seed replays the theme";

  const json after = Run(560);  // more than five seconds after the 31st pick-up
  ASSERT_FALSE(after.is_discarded());
  EXPECT_EQ(after["rage"]["active"], false);
  EXPECT_GE(after["rage"]["counter"].get<int>(), 1) << "counted from 1 again, with what the bull picked up since";
  EXPECT_EQ(after["rig"]["speed"], 30.0);
  EXPECT_EQ(after["horns"]["stage"], 1);
  EXPECT_GE(after["fieldOfView"].get<double>(), rage["fieldOfView"].get<double>()) << "nothing narrows the view";
  EXPECT_NEAR(after["fieldOfView"].get<double>(), view + 10.0, 0.5);
  EXPECT_GT(after["rig"]["distance"].get<double>(), rage["rig"]["distance"].get<double>());
}

TEST_F(RageRunTest, ARunThatMissesTheTargetInRageStaysFailedWhenRageEnds) {
  // Level 2, never steered: rage from frame 900 still runs when the bull reaches the end volume
  // below the target; its end must not send the rig on to the finish point.
  ASSERT_TRUE(engine::Store::Open((dir / "data2000").string()));
  engine::Store::SetInt(game::keys::mLevel, 2);
  ASSERT_TRUE(engine::Store::Save());
  engine::Store::Close();
  std::ofstream script(dir / "rage.jsonl", std::ios::trunc);
  script << "{\"frame\": 40, \"tap\": [270, 430]}\n";
  for (int frame = 900; frame <= 930; ++frame) script << "{\"frame\": " << frame << ", \"pickup\": \"Horn\"}\n";
  script.close();
  const json r = Run(2000);
  ASSERT_FALSE(r.is_discarded());
  EXPECT_EQ(r["outcome"], "failed");
  EXPECT_EQ(r["panels"]["levelFailed"]["shown"], true);
  EXPECT_EQ(r["panels"]["levelComplete"]["shown"], false) << "a failed level never completes";
  EXPECT_EQ(r["rig"]["speed"], 0.0);
  EXPECT_LT(r["damage"]["score"].get<int>(), r["damage"]["target"].get<int>());
}

TEST_F(RageRunTest, TheRigStandingInTheLobbyIsNotMoving) {
  std::ofstream(dir / "rage.jsonl", std::ios::trunc) << "";
  const json lobby = Run(120);
  ASSERT_FALSE(lobby.is_discarded());
  EXPECT_EQ(lobby["rig"]["moving"], false) << "the follower is off in the lobby";
  EXPECT_EQ(lobby["panels"]["lobby"]["shown"], true);
}

}  // namespace
