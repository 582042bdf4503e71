// Levels that end, through the executable on the shipped content: the autopilot completes level 0
// (the complete panel with its "N$/T$" label, the bull back on the centre line), "Next" stores the
// next level before the reload, a run that never steers fails with the failed panel, and "Retry"
// on a failed level past 9 draws a template other than the failed one. Also the balance report's shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/balance.h"
#include "engine/store/store.h"
#include "game/flow/stored_settings.h"
#include "tests/app/run_folder.h"

using nlohmann::json;

namespace {

// Each test names its runs; a save written by Save is picked up by the Run call given the same
// name, so the two names must match. Run returns the parsed report and leaves the game's text in
// output.
class LevelEndTest : public app_test::RunFolderTest {
 protected:
  // A save of its own for `name`, starting at `level` (and `currLevel` as the last random draw).
  void Save(const std::string& name, int level, int currLevel = 0) {
    // A failed ASSERT here returns from Save alone; the calling test is marked failed but still
    // carries on.
    ASSERT_TRUE(engine::Store::Open((dir / name).string()));
    engine::Store::SetInt(game::keys::mLevel, level);
    engine::Store::SetInt(game::keys::CurrLevel, currLevel);
    ASSERT_TRUE(engine::Store::Save());
    engine::Store::Close();
  }
  // The first label with that object path wins, and a missing one gives an empty text, so the
  // caller's comparison fails instead of throwing.
  static std::string Label(const json& r, const std::string& object) {
    for (const json& l : r["labels"])
      if (l["object"] == object) return l["text"];
    return "";
  }
};

TEST_F(LevelEndTest, TheAutopilotCompletesLevelZeroAndNextStoresLevelOne) {
  const json r = Run("complete", "--autopilot --levels 1 --seed 1");
  // Checked before any lookup, because indexing a discarded JSON value is an error rather than a
  // failed expectation.
  ASSERT_FALSE(r.is_discarded()) << output;
  EXPECT_EQ(r["faults"], 0) << output;
  EXPECT_EQ(r["outcome"], "completed");
  EXPECT_EQ(r["panels"]["levelComplete"]["shown"], true);
  EXPECT_EQ(r["panels"]["inRun"]["shown"], false);
  const int score = r["damage"]["score"], target = r["damage"]["target"];
  EXPECT_GE(score, target);
  // The label is rebuilt from the report's own numbers: a score of 27 against a target of 25 must
  // read "27$/25$".
  EXPECT_EQ(Label(r, "Run/HUD/LevelComplete/EndBarText"), std::to_string(score) + "$/" + std::to_string(target) + "$");
  EXPECT_NEAR(r["bull"]["x"].get<double>(), 0.0, 0.05) << "the finale glides the bull back to the centre line";
  EXPECT_NE(output.find("Ready for a Run"), std::string::npos);
  EXPECT_EQ(r["secondaryFieldOfView"], 70.0) << "the finale widens the rig's second camera";
  EXPECT_EQ(r["settings"]["mLevel"], 0) << "nothing stored before Next";

  // With two levels allowed the autopilot goes on past the complete panel, so this run shows the
  // write that the first one had not yet made.
  const json next = Run("next", "--autopilot --levels 2 --seed 1");
  ASSERT_FALSE(next.is_discarded()) << output;
  EXPECT_EQ(next["faults"], 0) << output;
  EXPECT_EQ(next["settings"]["mLevel"], 1) << "Next stored level 1 and the scene played it";
  EXPECT_EQ(next["autopilot"]["runsStarted"], 2);
  EXPECT_NE(output.find("Autopilot: tap Next"), std::string::npos);
}

TEST_F(LevelEndTest, ARunThatNeverSteersFailsAndRetryPastLevelNineDrawsAnotherTemplate) {
  Save("failed", 12, 5);
  const json r = Run("failed", "--autopilot --no-steer --levels 2 --seed 2");
  ASSERT_FALSE(r.is_discarded()) << output;
  EXPECT_EQ(r["faults"], 0) << output;
  EXPECT_EQ(r["autopilot"]["levelsFailed"], 2) << output;
  EXPECT_EQ(r["outcome"], "failed");
  EXPECT_EQ(r["panels"]["levelFailed"]["shown"], true);
  EXPECT_NE(output.find("GameOver"), std::string::npos);
  EXPECT_EQ(r["secondaryFieldOfView"], 60.0) << "only the finale widens the second camera";
  EXPECT_NE(output.find("Autopilot: tap Retry"), std::string::npos);
  // A random draw at each load: the first never template 5 (drawn last time), the one after the
  // retry never the template that failed.
  std::vector<int> drawn;
  const std::string line = "lOADED lEVEL ";
  for (size_t at = output.find(line); at != std::string::npos; at = output.find(line, at + 1)) {
    const size_t from = at + line.size();
    drawn.push_back(std::stoi(output.substr(from, output.find_first_not_of("0123456789", from) - from)));
  }
  ASSERT_EQ(drawn.size(), 2u) << output;
  EXPECT_NE(drawn[0], 5);
  EXPECT_NE(drawn[1], drawn[0]) << "the retry draws a template other than the failed one";
  EXPECT_LT(output.find(line), output.find("Autopilot: tap Retry"));
  EXPECT_GT(output.rfind(line), output.find("Autopilot: tap Retry"));
  EXPECT_EQ(r["settings"]["CurrLevel"], drawn[1]);
  EXPECT_EQ(r["settings"]["mLevel"], 12);
}

TEST(BalanceTest, RunsAreSummedPerTemplateWithTheLowerMiddleAsMedian) {
  std::vector<app::BalanceRun> runs;
  // The damages come unsorted on purpose of the median: sorted they are 10, 20, 30, 40, whose
  // lower middle is 20. Two of them, 40 and 30, reach the target of 25. The last three fields add
  // up over four runs to 4, 8 and 12.
  for (int damage : {40, 10, 30, 20}) runs.push_back({2, 25, damage, damage >= 25, 1, 2, 3});
  runs.push_back({11, 5, 5, true, 0, 0, 0});  // not a template: left out
  const auto rows = app::Summarise(runs);
  ASSERT_EQ(rows.size(), 10u);
  // A template without runs keeps its row, so a row's index is its template number.
  EXPECT_EQ(rows[0].runs, 0);
  const app::BalanceRow& row = rows[2];
  EXPECT_EQ(row.runs, 4);
  EXPECT_EQ(row.met, 2);
  EXPECT_EQ(row.damageMin, 10);
  EXPECT_EQ(row.damageMedian, 20);
  EXPECT_EQ(row.damageMax, 40);
  EXPECT_EQ(row.rageModes, 4);
  const json j = app::BalanceJson(rows);
  EXPECT_EQ(j["templates"][2], (json{{"template", 2},
                                     {"target", 25},
                                     {"runs", 4},
                                     {"met", 2},
                                     {"damage", {{"min", 10}, {"median", 20}, {"max", 40}}},
                                     {"rageModes", 4},
                                     {"peopleFallen", 8},
                                     {"propsSmashed", 12}}));

  app::BalanceRun read;
  EXPECT_FALSE(app::ReadBalanceRun(json{{"damage", nullptr}}, 0, read)) << "outside the game scene";
  ASSERT_TRUE(app::ReadBalanceRun(json::parse(R"({"damage": {"score": 30, "target": 20}, "outcome": "completed",
      "autopilot": {"rageModes": 1}, "peopleFallen": 4, "smashed": {"Car": 2, "Fly": 3}})"),
                                  3, read));
  // The report holds no template number; it is the one passed in by the caller.
  EXPECT_EQ(read.templateIndex, 3);
  EXPECT_TRUE(read.met);
  // Smashed props are added up over their kinds, here 2 cars and 3 flies.
  EXPECT_EQ(read.propsSmashed, 5);
  EXPECT_EQ(read.peopleFallen, 4);
  EXPECT_EQ(read.rageModes, 1);
}

}  // namespace
