// Through the executable on the real content, headless, each on a fresh save: the boot scene
// loads the game with its slider rising; the settings flow (open, sound off, close, tap to play)
// with the store and the report; a focus loss listed by --notifications and a focus gain clearing
// it; the tutorial's stops halting the rig on level 0; --quality and --fps.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/app/run_binary.h"

using app_test::Outcome;
using app_test::Stampedo;
using nlohmann::json;

namespace {

class AppTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "stampedo-app-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Plays `frames` frames of `script` (JSON lines, may be empty) with `extra` options; the report.
  json Play(int frames, const std::string& script, const std::string& extra = "") {
    std::string args = "--headless --frames " + std::to_string(frames) + " --data-dir '" + dir + "' --report '" + dir + "/r.json'";
    if (!script.empty()) {
      std::ofstream(dir + "/script.txt") << script;
      args += " --input '" + dir + "/script.txt'";
    }
    last = Stampedo(args + " " + extra);
    EXPECT_EQ(last.exitCode, 0) << last.output;
    std::ifstream in(dir + "/r.json");
    return json::parse(in, nullptr, false);
  }
  Outcome last;
};

TEST_F(AppTest, TheBootSceneShowsTheTitleAndASliderThenTheLobby) {
  const struct {
    int frames;
    const char* scene;
    json loading;
  } cases[] = {{1, "Boot", 0.0}, {2, "Boot", 1.0}, {3, "MainGame", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frames);
    const json r = Play(c.frames, "");
    EXPECT_EQ(r["scene"], c.scene);
    EXPECT_EQ(r["loading"], c.loading);
    EXPECT_EQ(r["faults"], 0);
    if (std::string(c.scene) == "Boot") {
      EXPECT_EQ(r["labels"][0]["text"], "STAMPEDO");
    }
  }
  EXPECT_EQ(Play(3, "")["panels"]["lobby"]["shown"], true);
}

TEST_F(AppTest, OpenTurnTheSoundOffCloseAndTapToPlay) {
  const json r = Play(200,
                      "{\"frame\": 30, \"tap\": \"SettingsButton\"}\n"
                      "{\"frame\": 40, \"tap\": \"SoundButton\"}\n"
                      "{\"frame\": 50, \"tap\": \"CloseButton\"}\n"
                      "{\"frame\": 60, \"tap\": [270, 430]}\n");
  EXPECT_EQ(r["faults"], 0) << last.output;
  EXPECT_EQ(r["settings"]["SoundState"], 0);
  EXPECT_EQ(r["settings"]["HapticState"], 1);
  EXPECT_EQ(r["panels"]["settings"]["shown"], false);
  EXPECT_EQ(r["panels"]["inRun"]["shown"], true);
  EXPECT_EQ(r["rig"]["moving"], true);
  EXPECT_NE(last.output.find("1   1"), std::string::npos);
  EXPECT_NE(last.output.find("Sounds Active False"), std::string::npos);
  // (While the stored level is 0, every load of the game scene turns both switches on again.)
}

TEST_F(AppTest, AFocusLossLeavesFourRemindersAndAGainClearsThem) {
  Play(30, "{\"frame\": 10, \"focus\": false}\n");
  Outcome listed = Stampedo("--notifications --data-dir '" + dir + "'");
  EXPECT_EQ(listed.exitCode, 0);
  for (const char* text : {"Angry Bull Ready to Smash", "Bull is Very Angry", "Bull Misses You", "Stampedo"})
    EXPECT_NE(listed.output.find(text), std::string::npos) << text << "\n" << listed.output;
  EXPECT_EQ(std::count(listed.output.begin(), listed.output.end(), '\n'), 4) << listed.output;

  Play(30, "{\"frame\": 10, \"focus\": false}\n{\"frame\": 20, \"focus\": true}\n");
  listed = Stampedo("--notifications --data-dir '" + dir + "'");
  EXPECT_NE(listed.output.find("No reminders are scheduled"), std::string::npos) << listed.output;
}

TEST_F(AppTest, TheTutorialStopsHaltTheRigOnLevelZero) {
  const std::string start = "{\"frame\": 30, \"tap\": [270, 430]}\n";
  json r = Play(200, start);
  EXPECT_EQ(r["rig"]["speed"], 0.0);
  EXPECT_EQ(r["tutorial"], (json{{"stops", 1}, {"waiting", true}, {"panel", "Steer"}, {"nextShown", true}}));
  const double halted = r["rig"]["distance"];
  EXPECT_EQ(Play(260, start)["rig"]["distance"], halted) << "it waits for Next";

  r = Play(560, start + "{\"time\": 4, \"tap\": \"TutorialNextButton\"}\n");
  EXPECT_EQ(r["faults"], 0);
  EXPECT_GT(r["rig"]["distance"].get<double>(), halted + 5);
  EXPECT_EQ(r["tutorial"]["stops"], 2) << "on to the second stop";
  EXPECT_EQ(r["tutorial"]["panel"], "Doors") << "the doors come right after the steering";
}

TEST_F(AppTest, QualityAndTheFrameRateLabelAreChosenOnTheCommandLine) {
  for (int level : {0, 4}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(Play(5, "", "--quality " + std::to_string(level))["quality"], level);
  }
  const json r = Play(120, "{\"frame\": 30, \"tap\": [270, 430]}\n", "--fps");
  bool shown = false;
  for (const auto& label : r["labels"]) shown = shown || label["text"].get<std::string>().rfind("FPS: ", 0) == 0;
  EXPECT_TRUE(shown) << r["labels"].dump();
  for (const char* bad : {"--quality 5", "--quality -1", "--quality high"}) EXPECT_EQ(Stampedo(bad).exitCode, 2) << bad;
}

}  // namespace
