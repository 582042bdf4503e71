// The free-run scene through the executable, on the shipped content and the shipped script
// (scripts/free_run.jsonl): the bull stands for 1.6 s after Enter, then runs at 25, steers past
// the pillar, jumps the low wall, and the waypoint loop takes it round the ring twice.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/runtime/content.h"
#include "tests/app/run_binary.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class FreeRunTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "stampedo-freerun-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  static inline const std::string kShippedScript = engine::SourceDir() + "/scripts/free_run.jsonl";
  // A script of the test's own, written into its folder.
  std::string Script(const std::string& name, const std::string& lines) {
    const fs::path path = dir / name;
    std::ofstream(path) << lines;
    return path.string();
  }
  // Runs the free-run scene headless for `frames` frames on `script` and reads its report.
  json Run(int frames, const std::string& script = kShippedScript, std::string* log = nullptr) {
    const std::string tag = std::to_string(frames) + "-" + fs::path(script).stem().string();
    const fs::path report = dir / ("report" + tag + ".json");
    const app_test::Outcome run = app_test::Stampedo("--headless --scene FreeRun --frames " + std::to_string(frames) +
                                                     " --data-dir '" + (dir / ("data" + tag)).string() + "' --input '" +
                                                     script + "' --report '" + report.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Error:"), std::string::npos) << run.output;
    if (log) *log = run.output;
    std::ifstream in(report);
    return json::parse(in, nullptr, false);
  }
  static double Z(const json& r) { return r["locomotion"]["position"][2].get<double>(); }
  static double X(const json& r) { return r["locomotion"]["position"][0].get<double>(); }
};

TEST_F(FreeRunTest, TheBullStartsAfterOnePointSixSecondsAtTwentyFiveAndRunsTheCourse) {
  // Enter is pressed in script frame 10; the start routine waits 1.6 s (96 frames).
  const json standing = Run(105);
  ASSERT_FALSE(standing.is_discarded());
  EXPECT_EQ(standing["scene"], "FreeRun");
  EXPECT_EQ(standing["locomotion"]["forwardSpeed"], 0.0);
  EXPECT_NEAR(Z(standing), 0.0, 1e-3);
  EXPECT_EQ(standing["freeRun"]["started"], true);

  const json running = Run(120);
  EXPECT_EQ(running["locomotion"]["forwardSpeed"], 25.0);
  EXPECT_GT(Z(running), 1.0);
  EXPECT_EQ(running["locomotion"]["controlsHandle"], 0);

  std::string log;
  const json past = Run(480, kShippedScript, &log);  // steered right past the pillar, over the low wall
  EXPECT_GT(X(past), 2.0) << "it steered";
  EXPECT_GT(Z(past), 125.0) << "it is past the low wall at z = 122";
  EXPECT_EQ(past["locomotion"]["grounded"], true);
  EXPECT_NE(log.find("Jumping"), std::string::npos);
  EXPECT_NE(log.find("jump_start"), std::string::npos);
  EXPECT_EQ(past["locomotion"]["waypoint"], 0);
  EXPECT_EQ(past["freeRun"]["loopOn"], false);
}

TEST_F(FreeRunTest, TheWaypointLoopTakesTheBullRoundTheRingTwice) {
  const json r = Run(1500);
  ASSERT_FALSE(r.is_discarded());
  EXPECT_EQ(r["faults"], 0);
  EXPECT_EQ(r["freeRun"]["loopOn"], true);
  EXPECT_EQ(r["freeRun"]["laps"], 2);
  // On the hexagon of waypoints 9 from (0, 222): between its sides (7.8 away) and its corners.
  const double dx = X(r), dz = Z(r) - 222.0, away = std::sqrt(dx * dx + dz * dz);
  EXPECT_GT(away, 6.5);
  EXPECT_LT(away, 9.5);
  EXPECT_TRUE(r["locomotion"]["waypoint"].is_number_integer());
  // The navigation mesh was built with the scene; the low wall parts it until its link is on.
  EXPECT_GT(r["freeRun"]["nav"]["polygons"].get<int>(), 10);
  EXPECT_EQ(r["freeRun"]["nav"]["linkOn"], false);
  EXPECT_TRUE(r["freeRun"]["nav"]["acrossCourse"].is_null());
}

TEST_F(FreeRunTest, TheLinkKeyOpensAPathAcrossTheCourseAndTheCameraKeySwitchesToTheWalker) {
  const json r = Run(60, Script("keys.jsonl", "{\"frame\": 5, \"press\": \"L\"}\n{\"frame\": 8, \"press\": \"C\"}\n"
                                               "{\"frame\": 12, \"keyDown\": \"W\"}\n"));
  EXPECT_EQ(r["freeRun"]["nav"]["linkOn"], true);
  EXPECT_TRUE(r["freeRun"]["nav"]["acrossCourse"].is_number_integer());
  EXPECT_EQ(r["freeRun"]["view"], "walker");
  EXPECT_GT(r["freeRun"]["walker"][2].get<double>(), 8.0) << "walked forward with W from z = 6";
}

TEST_F(FreeRunTest, ATapStartsTheBullAndASidewaysDragSteersIt) {
  const json r = Run(200, Script("drag.jsonl", "{\"frame\": 5, \"tap\": [270, 400]}\n"
                                                "{\"time\": 2.0, \"drag\": {\"from\": [270, 300], \"by\": [-120, 0], \"frames\": 30}}\n"));
  EXPECT_EQ(r["freeRun"]["started"], true);
  EXPECT_EQ(r["locomotion"]["forwardSpeed"], 25.0);
  EXPECT_LT(X(r), -1.0) << "a drag to the left turned it left";
}

TEST_F(FreeRunTest, SceneNamesAreCheckedAndListedInTheHelp) {
  const auto help = app_test::Stampedo("--help");
  EXPECT_NE(help.output.find("--scene NAME"), std::string::npos);
  const auto bad = app_test::Stampedo("--headless --scene Nowhere --frames 1 --data-dir '" + (dir / "n").string() + "'");
  EXPECT_EQ(bad.exitCode, 2) << "a scene that is not in the list is a bad command line";
  EXPECT_NE(bad.output.find("Boot, MainGame, FreeRun"), std::string::npos) << bad.output;
  const fs::path report = dir / "main.json";
  const auto main = app_test::Stampedo("--headless --scene MainGame --frames 30 --data-dir '" + (dir / "m").string() +
                                       "' --report '" + report.string() + "'");
  ASSERT_EQ(main.exitCode, 0) << main.output;
  std::ifstream in(report);
  const json r = json::parse(in, nullptr, false);
  EXPECT_EQ(r["scene"], "MainGame");
  EXPECT_TRUE(r["locomotion"].is_null());
  EXPECT_TRUE(r["freeRun"].is_null());
}

}  // namespace
