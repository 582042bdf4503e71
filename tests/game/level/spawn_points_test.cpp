/*
 * Builds tiles whose component holds a list of group objects and checks which groups are active
 * after the first frame. The expected group is found by repeating the draw: the test seeds the
 * shared generator, draws for itself, then seeds it again so that the component gets the same
 * number. This holds only while the component's draw is the first one made in that frame.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "game/level/path_spawn_points.h"

using engine::Log;
using engine::Object;
using game::PathSingleSpawnPoints;

namespace {

struct SpawnPointScene : ::testing::Test {
  engine::Engine engine;
  void SetUp() override {
    Log::ClearCapture();
    Log::ResetCounts();
    engine.RegisterScene("Tile", [](engine::Scene&) {});
    engine.LoadSceneNow("Tile");
  }
  engine::Scene& scene() { return engine.ActiveScene(); }

  // A tile copy with `groups` groups, the ones in `active` left active by the template.
  std::vector<Object*> MakeTile(int groups, const std::set<int>& active) {
    std::vector<Object*> made;
    // The groups are made after the component that lists them, so the whole tile is built in one
    // call and the list is complete before a frame runs.
    scene().Build([&] {
      Object& tile = scene().CreateObject("Tile");
      auto& points = tile.AddComponent<PathSingleSpawnPoints>();
      for (int i = 0; i < groups; ++i) {
        Object& group = scene().CreateObject("Group" + std::to_string(i), &tile);
        group.SetActive(active.count(i) > 0);
        points.objectSets.emplace_back(&group);
        made.push_back(&group);
      }
    });
    return made;
  }
};

struct GroupCase {
  const char* name;
  int groups;
  std::set<int> active;  // left active by the template
};

class GroupChoice : public SpawnPointScene, public ::testing::WithParamInterface<GroupCase> {};

}  // namespace

TEST_P(GroupChoice, SwitchesOnOneDrawnGroupAndLeavesTheRestAsTheTemplateLeftThem) {
  const GroupCase& c = GetParam();
  std::set<int> drawnEver;
  // Forty seeds give each of up to three groups ample chance to be drawn, which is checked after
  // the loop.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    engine::Random::SetSeed(seed);
    const std::vector<Object*> groups = MakeTile(c.groups, c.active);
    for (int i = 0; i < c.groups; ++i) EXPECT_EQ(groups[static_cast<std::size_t>(i)]->ActiveSelf(), c.active.count(i) > 0);
    engine::Random::SetSeed(seed);
    // The upper bound is exclusive, so three groups give 0, 1 or 2.
    const int expected = engine::Random::Range(0, c.groups);
    engine::Random::SetSeed(seed);
    engine.Frame();  // before its first frame
    // Nothing is switched off: with three groups, group 1 left active and a draw of 0, groups 0
    // and 1 end active and 2 inactive.
    for (int i = 0; i < c.groups; ++i)
      EXPECT_EQ(groups[static_cast<std::size_t>(i)]->ActiveSelf(), i == expected || c.active.count(i) > 0)
          << "seed " << seed << " group " << i;
    drawnEver.insert(expected);
    // The root of a group is its tile, removed so that the next seed starts without it.
    Destroy(groups[0]->Root());
    engine.Frame();
  }
  EXPECT_EQ(static_cast<int>(drawnEver.size()), c.groups);  // every group can come up
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupChoice,
                         ::testing::Values(GroupCase{"OneGroupIsAlwaysSwitchedOn", 1, {}},
                                           GroupCase{"ThreeInactiveGroups", 3, {}},
                                           GroupCase{"AnActiveGroupStaysActive", 3, {1}},
                                           GroupCase{"AllActive", 2, {0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpawnPointScene, NoGroupsIsAFaultAndNothingElseHappens) {
  MakeTile(0, {});
  // The second frame shows that the fault is logged once and not again each frame.
  engine.RunFrames(2);
  EXPECT_EQ(Log::ErrorCount(), 1u);
  EXPECT_EQ(Log::CountContaining("objectSets is empty"), 1u);
}
