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
#include "tests/app/run_folder.h"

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
  EXPECT_EQ(app_test::ShownLabel(r, "HUD/LoopButton/LoopButtonLabel"), "LOOP ON") << "the key's change shows";
  EXPECT_EQ(app_test::ShownLabel(r, "HUD/LinkButton/LinkButtonLabel"), "LINK");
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
  EXPECT_EQ(app_test::ShownLabel(r, "HUD/LinkButton/LinkButtonLabel"), "LINK ON") << "the key's change shows";
  EXPECT_GT(r["freeRun"]["walker"][2].get<double>(), 8.0) << "walked forward with W from z = 6";
}

TEST_F(FreeRunTest, ATapStartsTheBullAndASidewaysDragSteersIt) {
  const json r = Run(200, Script("drag.jsonl", "{\"frame\": 5, \"tap\": [270, 400]}\n"
                                                "{\"time\": 2.0, \"drag\": {\"from\": [270, 300], \"by\": [-120, 0], \"frames\": 30}}\n"));
  EXPECT_EQ(r["freeRun"]["started"], true);
  EXPECT_EQ(r["locomotion"]["forwardSpeed"], 25.0);
  EXPECT_LT(X(r), -1.0) << "a drag to the left turned it left";
}

// The on-screen controls: a finger on one neither starts nor steers the bull, and a finger that
// went down on the open view keeps steering while another taps JUMP.
TEST_F(FreeRunTest, AFingerOnAControlNeitherStartsNorSteersTheBull) {
  const std::string controls = "{\"frame\": 5, \"tap\": \"CameraButton\"}\n{\"frame\": 10, \"tap\": \"CameraButton\"}\n"
                               "{\"frame\": 15, \"tap\": \"LoopButton\"}\n{\"frame\": 20, \"tap\": \"LoopButton\"}\n"
                               "{\"frame\": 25, \"tap\": \"JumpButton\"}\n";
  const json tapped = Run(40, Script("controls.jsonl", controls));
  EXPECT_EQ(tapped["freeRun"]["started"], false);
  EXPECT_EQ(tapped["freeRun"]["view"], "bull") << "CAMERA twice: the walker and back";
  EXPECT_EQ(tapped["freeRun"]["loopOn"], false) << "LOOP twice: on and off";
  EXPECT_EQ(app_test::ShownLabel(tapped, "HUD/LoopButton/LoopButtonLabel"), "LOOP");

  std::string log;
  // JUMP's centre is at (440, 190) on the 540 x 960 screen; a drag that starts there is no steer.
  const std::string jumpDrag =
      controls + "{\"frame\": 30, \"press\": \"Enter\"}\n"
                 "{\"time\": 2.5, \"drag\": {\"from\": [440, 190], \"by\": [-240, 0], \"frames\": 40}}\n";
  const json dragged = Run(220, Script("jumpdrag.jsonl", jumpDrag), &log);
  EXPECT_EQ(dragged["locomotion"]["forwardSpeed"], 25.0);
  EXPECT_NEAR(X(dragged), 0.0, 1e-3) << "no steer from a finger that went down on JUMP";
  EXPECT_NE(log.find("Jumping"), std::string::npos) << "it jumped when the finger landed on JUMP";
}

TEST_F(FreeRunTest, ASteeringFingerKeepsSteeringWhileASecondOneTapsJump) {
  std::string log;
  const json r = Run(200, Script("twofingers.jsonl", "{\"frame\": 5, \"tap\": [270, 600]}\n"
                                                      "{\"time\": 2.0, \"down\": [270, 600]}\n"
                                                      "{\"time\": 2.05, \"move\": [390, 600]}\n"
                                                      "{\"time\": 2.3, \"finger\": 1, \"tap\": \"JumpButton\"}\n"),
                     &log);
  EXPECT_GT(X(r), 2.0) << "the first finger, held right of where it went down, turned it right";
  EXPECT_NE(log.find("Jumping"), std::string::npos);
}

TEST_F(FreeRunTest, TheWalkerWalksWhereAFingerIsDragged) {
  const json r = Run(80, Script("walk.jsonl", "{\"frame\": 5, \"tap\": \"CameraButton\"}\n"
                                               "{\"frame\": 10, \"down\": [270, 600]}\n"
                                               "{\"frame\": 11, \"move\": [270, 720]}\n"));
  EXPECT_EQ(r["freeRun"]["view"], "walker");
  EXPECT_EQ(r["freeRun"]["started"], false);
  EXPECT_GT(r["freeRun"]["walker"][2].get<double>(), 8.0) << "a finger dragged up walked it forward from z = 6";
  EXPECT_NEAR(r["freeRun"]["walker"][0].get<double>(), -20.0, 0.05);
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
