// The game as shipped: the boot scene loads "MainGame", which reads the stored level, spawns its
// level template asynchronously, builds the track and its path, hands the path to the rig, and
// sets the damage target.
#include <gtest/gtest.h>

#include <string>

#include "engine/path/bezier_path.h"
#include "engine/path/path_follower.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/serialize/catalogue.h"
#include "engine/store/store.h"
#include "game/flow/effects_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_controller.h"
#include "game/flow/stored_settings.h"
#include "game/game.h"
#include "game/level/level_manager.h"
#include "game/level/particle_spawner.h"
#include "tests/store/store_fixture.h"

using engine::Log;
using engine::Object;

namespace {

struct ShippedGame : store_test::StoreFixture {
  std::unique_ptr<engine::Engine> engine;
  void SetUp() override {
    StoreFixture::SetUp();
    ASSERT_TRUE(engine::Store::Open(dir.string()));
    Log::ToStdout(false);
    engine::Catalogue::Reload();
    engine = std::make_unique<engine::Engine>();
    ASSERT_TRUE(game::RegisterScenes(*engine));
  }
  void TearDown() override {
    engine.reset();
    Log::ToStdout(true);
    StoreFixture::TearDown();
  }
  static bool LevelArrived() {
    const game::LevelController* controller = game::LevelController::instance.Get();
    return controller && controller->GetObject().ChildCount() > 0;
  }
  // Boots, waits for the game scene and its level; the rig's follower is the game manager's.
  engine::PathFollower& Boot() {
    EXPECT_TRUE(engine->LoadSceneNow(engine->BuildList().front()));
    for (int i = 0; i < 10 && engine->ActiveSceneName() != "MainGame"; ++i) engine->Frame();
    EXPECT_EQ(engine->ActiveSceneName(), "MainGame");
    // The level's copy arrives once its track is built ahead, a few frames on.
    for (int i = 0; i < 30 && !LevelArrived(); ++i) engine->Frame();
    engine->RunFrames(2);
    return *game::GameManager::instance->path;
  }
};

}  // namespace

TEST_F(ShippedGame, EachStoredLevelPlaysItsTemplateWithItsTrackPathAndTarget) {
  // Levels 0 to 9 play the template of the same number. From 10 on the controller makes the
  // choice; 10 and 25 stand for that range.
  struct Case {
    int mLevel;
    int currLevel;
  } const cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}, {25, 6}};
  // One engine serves all the cases. Each boots again from the first scene, so the rig, controller
  // and level are fetched afresh after Boot.
  for (const Case& c : cases) {
    SCOPED_TRACE("mLevel " + std::to_string(c.mLevel));
    engine::Random::SetSeed(static_cast<std::uint32_t>(11 + c.mLevel));
    engine::Store::SetInt(game::keys::mLevel, c.mLevel);
    engine::Store::SetInt(game::keys::CurrLevel, c.currLevel);
    // Emptied before booting, so that the captured lines read below come from this case.
    Log::ClearCapture();
    engine::PathFollower& rig = Boot();
    auto& controller = *game::LevelController::instance;
    // With mLevel 7 the test expects "Level 7"; with 25 it expects the number that LevelToLoad
    // holds after the boot. The same number indexes LevelDamage below.
    const int played = c.mLevel < 10 ? c.mLevel : controller.LevelToLoad;
    ASSERT_EQ(controller.GetObject().ChildCount(), 1u);
    Object& level = *controller.GetObject().Child(0);
    EXPECT_EQ(level.Name(), "Level " + std::to_string(played));
    auto* manager = level.GetComponent<game::LevelManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->spawnedTiles.size(), 11u);
    auto* path = level.GetComponentInChildren<engine::BezierPath>();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(rig.Path(), path);
    EXPECT_GT(path->Length(), 300.0f);
    EXPECT_EQ(game::EffectsManager::instance->maxProgress, controller.LevelDamage[static_cast<std::size_t>(played)]);
    EXPECT_EQ(Log::CountContaining("lOADED lEVEL "), c.mLevel >= 10 ? 1u : 0u);
    EXPECT_EQ(Log::ErrorCount(), 0u);
    // Searching backwards from position 0 can match only at the start of the line, so these are
    // prefix tests. Any other captured line fails the case.
    for (const auto& line : Log::Captured())  // besides the audio service's two switches
      if (line.rfind("lOADED lEVEL ", 0) != 0 && line.rfind("Haptics Active ", 0) != 0 && line.rfind("Sounds Active ", 0) != 0)
        ADD_FAILURE() << line;
  }
}

TEST_F(ShippedGame, DamageTargetsRiseWithTheLevel) {
  Boot();
  const auto& targets = game::LevelController::instance->LevelDamage;
  ASSERT_EQ(targets.size(), 10u);
  // Strictly rising: two equal targets fail. With the first above zero, all ten are positive.
  for (std::size_t k = 1; k < targets.size(); ++k) EXPECT_GT(targets[k], targets[k - 1]);
  EXPECT_GT(targets[0], 0);
}
