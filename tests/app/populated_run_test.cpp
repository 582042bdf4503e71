// The populated track through the executable: each tile copy switches on one of its template's
// groups, runs on different seeds switch on different ones, and steering into a closed door
// outside rage fails the level with the failed panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "tests/app/run_folder.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class PopulatedRunTest : public app_test::RunFolderTest {};

TEST_F(PopulatedRunTest, SeedsSwitchOnDifferentGroupsOfTheSameTileTemplate) {
  std::map<std::string, std::set<std::string>> groupsByTemplate;  // "Straight Trees" -> {"... Group 1", ...}
  for (int seed : {1, 2, 3, 4}) {
    const json r = Run("seed" + std::to_string(seed), "--frames 20 --seed " + std::to_string(seed));
    ASSERT_TRUE(r.contains("population")) << r.dump();
    ASSERT_GE(r["population"].size(), 9u) << "every tile before the ramp is populated";
    for (const json& tile : r["population"]) {
      ASSERT_TRUE(tile["group"].is_string()) << "one group on in each copy: " << tile.dump();
      const std::string group = tile["group"];
      groupsByTemplate[group.substr(0, group.find(" Group "))].insert(group);
    }
    EXPECT_EQ(r["faults"], 0) << output;
  }
  std::size_t most = 0;
  for (const auto& [tile, groups] : groupsByTemplate) most = std::max(most, groups.size());
  EXPECT_GE(most, 3u) << "four seeds show at least three groups of one template";
}

TEST_F(PopulatedRunTest, SteeringIntoAClosedDoorOutsideRageFailsTheLevel) {
  // Seed 1 lays a wooden door on the right half of a tile some 190 units down the track; the
  // finger drags hard right and keeps the bull there. The first level's tutorial halts the bull
  // at 30, 40, 80, 115 and 150 units before that; Next goes on each time.
  const fs::path script = dir / "right.jsonl";
  std::ofstream(script) << "{\"frame\": 40, \"tap\": [270, 430]}\n"
                           "{\"time\": 2.5, \"drag\": {\"from\": [270, 300], \"by\": [150, 0], \"frames\": 30}}\n"
                           "{\"time\": 4.5, \"tap\": \"TutorialNextButton\"}\n"
                           "{\"time\": 6.0, \"tap\": \"TutorialNextButton\"}\n"
                           "{\"time\": 8.0, \"tap\": \"TutorialNextButton\"}\n"
                           "{\"time\": 10.0, \"tap\": \"TutorialNextButton\"}\n"
                           "{\"time\": 12.0, \"tap\": \"TutorialNextButton\"}\n";
  const json r = Run("door", "--frames 900 --seed 1 --input '" + script.string() + "'");
  EXPECT_NE(output.find("Plater hit door"), std::string::npos) << output;
  EXPECT_EQ(r["panels"]["levelFailed"]["shown"], true);
  EXPECT_EQ(r["rig"]["moving"], false) << "the bull stopped at the door";
  EXPECT_EQ(r["faults"], 0) << output;
}

}  // namespace
