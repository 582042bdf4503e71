// The free-run course as a player of the shipped game reaches it, through the executable: FREE RUN
// in the lobby, the course played by touch alone (scripts/free_run_touch.jsonl), and back to the
// lobby by BACK or Escape, with the save as it was but for the one load of the game scene counted.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/runtime/content.h"
#include "engine/store/store.h"
#include "tests/app/run_folder.h"

using nlohmann::json;

namespace {

class FreeRunRoundTrip : public app_test::RunFolderTest {
 protected:
  static inline const std::string kTouchScript = engine::SourceDir() + "/scripts/free_run_touch.jsonl";
  // A player's save past the tutorial with sound and haptics switched off: nothing a load of the
  // game scene rewrites but the interstitial count.
  const std::map<std::string, int> kSave = {{"mLevel", 3},      {"CurrLevel", 0},      {"HapticState", 0},
                                            {"SoundState", 0},  {"InterstitialAd", 5}, {"IsDemoCompleted", 1}};

  // `frames` frames of `script` from the boot scene, on a fresh copy of kSave named `name`.
  json Play(const std::string& name, int frames, const std::string& script = kTouchScript) {
    EXPECT_TRUE(engine::Store::Open((dir / name).string()));
    for (const auto& [key, value] : kSave) engine::Store::SetInt(key, value);
    EXPECT_TRUE(engine::Store::Save());
    engine::Store::Close();
    const json r = Run(name, "--frames " + std::to_string(frames) + " --input '" + script + "'");
    EXPECT_FALSE(r.is_discarded()) << output;
    EXPECT_EQ(r["faults"], 0) << output;
    return r;
  }
  static bool LobbyShown(const json& r) {
    return r["scene"] == "MainGame" && r["panels"]["lobby"]["shown"] == true && r["panels"]["inRun"]["shown"] == false;
  }
  // kSave as the report shows it after `loads` loads of the game scene.
  json SaveAfter(int loads) const {
    json settings(kSave);
    settings["InterstitialAd"] = kSave.at("InterstitialAd") + loads;
    return settings;
  }
};

TEST_F(FreeRunRoundTrip, TheShippedTouchScriptGoesFromTheLobbyRoundTheCourseAndBack) {
  // The script taps FREE RUN at 0.5 s (frame 30, up in frame 31).
  const json lobby = Play("lobby", 25);
  ASSERT_TRUE(LobbyShown(lobby));
  EXPECT_EQ(app_test::ShownLabel(lobby, "Run/HUD/MainHUD/FreeRunButton/FreeRunButtonLabel"), "FREE RUN");
  EXPECT_EQ(app_test::ShownLabel(lobby, "Run/HUD/MainHUD/SettingsButton/SettingsButtonLabel"), "SETTINGS");
  EXPECT_EQ(lobby["settings"], SaveAfter(1)) << "the boot's load of the game scene counts";

  const json tapped = Play("tapped", 32);
  EXPECT_TRUE(LobbyShown(tapped)) << "the touch on FREE RUN started no run";
  EXPECT_EQ(tapped["rig"]["moving"], false);

  const json there = Play("there", 60);
  EXPECT_EQ(there["scene"], "FreeRun");
  EXPECT_EQ(there["settings"], SaveAfter(1)) << "a load of the course is no load of the game scene";
  EXPECT_EQ(there["freeRun"]["started"], false);

  const json past = Play("past", 530);  // a drag steered it past the pillar, JUMP took it over the low wall
  EXPECT_EQ(past["freeRun"]["started"], true);
  EXPECT_EQ(past["locomotion"]["forwardSpeed"], 25.0);
  EXPECT_GT(past["locomotion"]["position"][0].get<double>(), 1.0) << "it steered";
  EXPECT_GT(past["locomotion"]["position"][2].get<double>(), 125.0) << "it is past the low wall at z = 122";
  EXPECT_NE(output.find("Jumping"), std::string::npos);
  EXPECT_EQ(past["freeRun"]["loopOn"], false);

  const json played = Play("played", 770);  // LOOP, LINK and CAMERA tapped
  EXPECT_EQ(played["scene"], "FreeRun");
  EXPECT_EQ(played["freeRun"]["loopOn"], true);
  EXPECT_EQ(played["freeRun"]["nav"]["linkOn"], true);
  EXPECT_EQ(played["freeRun"]["view"], "walker");
  EXPECT_EQ(app_test::ShownLabel(played, "HUD/LoopButton/LoopButtonLabel"), "LOOP ON");
  EXPECT_EQ(app_test::ShownLabel(played, "HUD/LinkButton/LinkButtonLabel"), "LINK ON");

  const json back = Play("back", 900);  // BACK at 14 s
  EXPECT_TRUE(LobbyShown(back));
  EXPECT_EQ(back["settings"], SaveAfter(2)) << "the way back is a load of the game scene, and counts";
  EXPECT_TRUE(back["locomotion"].is_null());
  EXPECT_EQ(app_test::ShownLabel(back, "Run/HUD/MainHUD/LevelText"), "Level 4");
}

TEST_F(FreeRunRoundTrip, BackAndEscapeLeadFromTheCourseToTheLobbyAndEscapeInTheLobbyStaysThere) {
  const struct {
    const char* name;
    const char* line;  // in frame 40, after the lobby is up (the lobby case) or the course is
    bool fromCourse;
    int loads;  // of the game scene
  } cases[] = {
      {"BACK", R"({"frame": 40, "tap": "BackButton"})", true, 2},
      {"Escape", R"({"frame": 40, "press": "Escape"})", true, 2},
      {"Escape in the lobby", R"({"frame": 40, "press": "Escape"})", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name).substr(0, 4) + (c.fromCourse ? "c" : "l");
    const std::string script = (dir / (name + ".jsonl")).string();
    std::ofstream(script) << (c.fromCourse ? "{\"frame\": 20, \"tap\": \"FreeRunButton\"}\n" : "") << c.line << "\n";
    const json r = Play(name, 60, script);
    EXPECT_TRUE(LobbyShown(r));
    EXPECT_EQ(r["settings"], SaveAfter(c.loads));
  }
}

}  // namespace
