// Which level each load of the game scene plays, from the stored level number; and the
// next-level button, which stores the next number and saves before reloading.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/runtime/random.h"
#include "engine/store/store.h"
#include "game/flow/effects_manager.h"
#include "game/flow/level_controller.h"
#include "game/flow/stored_settings.h"
#include "game/level/particle_spawner.h"
#include "tests/game/game_test_content.h"
#include "tests/store/store_fixture.h"

using engine::Log;
using engine::Object;
using engine::Store;
using game::LevelController;

namespace {

// Damage targets that name their template: template k aims at 100 * (k + 1).
std::vector<int> Targets(int count = 10) {
  std::vector<int> out;
  for (int k = 0; k < count; ++k) out.push_back(100 * (k + 1));
  return out;
}

// Each test gets an empty store and a game scene that is built anew on every load. The scene
// builder reads failedInScene and targets through this at load time, so a test must set them, and
// any stored numbers, before it calls Play.
struct LevelChoice : store_test::StoreFixture {
  game_test::ScopedGameContent content;
  std::unique_ptr<engine::Engine> engine;
  bool failedInScene = false;  // the scene's value of levelFailed
  int targets = 10;

  void SetUp() override {
    StoreFixture::SetUp();
    ASSERT_TRUE(Store::Open(dir.string()));
    Log::ToStdout(false);
    engine = std::make_unique<engine::Engine>();
    engine->RegisterScene("MainGame", [this](engine::Scene& s) {
      Object& managers = s.CreateObject("Managers");
      auto& spawner = managers.AddComponent<game::ParticleSpawner>();
      // Ten templates, 0 to 9, make up the catalogue; an index of 10 or more lies outside it.
      for (int k = 0; k < 10; ++k) spawner._particleReferencesLevels.emplace_back("test/level_" + std::to_string(k));
      // -1 is a target no level has, so it stays visible when the controller writes none.
      managers.AddComponent<game::EffectsManager>().maxProgress = -1;
      auto& controller = s.CreateObject("LevelController").AddComponent<LevelController>();
      controller.LevelDamage = Targets(targets);
      controller.levelFailed = failedInScene;
    });
  }
  void TearDown() override {
    // The engine goes first, so that the scene's components are destroyed while the store is still
    // open.
    engine.reset();
    Log::ToStdout(true);
    StoreFixture::TearDown();
  }

  // Loads the game scene and lets the level arrive; the template index played, or -1.
  int Play() {
    // Log checks after Play then concern this load alone.
    Log::ClearCapture();
    engine->LoadSceneNow("MainGame");
    // The level is spawned asynchronously and needs a few frames to appear under the controller.
    engine->RunFrames(3);
    Object& holder = LevelController::instance->GetObject();
    if (holder.ChildCount() != 1) return -1;
    const std::string name = holder.Child(0)->Name();  // "Level k"
    // For "Level 7" the space is at position 5, so the text from position 6 on, "7", is the index.
    return std::stoi(name.substr(name.find(' ') + 1));
  }
  int Target() const { return game::EffectsManager::instance->maxProgress; }
};

}  // namespace

TEST_F(LevelChoice, AFreshInstallPlaysLevelZeroWithSoundAndHapticsOn) {
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(LevelController::instance->currentLevel, 0);
  EXPECT_EQ(Target(), 100);
  EXPECT_EQ(Store::GetInt(game::keys::HapticState), 1);
  EXPECT_EQ(Store::GetInt(game::keys::SoundState), 1);
  // CurrLevel is written only when a level is drawn at random, so a fixed level leaves the key
  // absent.
  EXPECT_FALSE(Store::HasKey(game::keys::CurrLevel));
  EXPECT_EQ(Log::ErrorCount(), 0u);
}

TEST_F(LevelChoice, LevelZeroSwitchesSoundAndHapticsOnAgainOnEveryLoad) {
  Play();
  // Both are switched off as a player would do; playing level zero again must override that.
  Store::SetInt(game::keys::SoundState, 0);
  Store::SetInt(game::keys::HapticState, 0);
  Play();  // a retry
  EXPECT_EQ(Store::GetInt(game::keys::SoundState), 1);
  EXPECT_EQ(Store::GetInt(game::keys::HapticState), 1);
}

TEST_F(LevelChoice, LevelsOneToNinePlayTheirOwnTemplateAndLeaveTheSettingsAlone) {
  for (int level = 1; level <= 9; ++level) {
    Store::SetInt(game::keys::mLevel, level);
    EXPECT_EQ(Play(), level);
    // Target k is 100 * (k + 1), so the target names the template too: level 4 must aim at 500.
    EXPECT_EQ(Target(), 100 * (level + 1));
  }
  EXPECT_FALSE(Store::HasKey(game::keys::SoundState));
  EXPECT_FALSE(Store::HasKey(game::keys::HapticState));
  EXPECT_FALSE(Store::HasKey(game::keys::CurrLevel));
  EXPECT_FALSE(Log::Contains("lOADED lEVEL"));
}

TEST_F(LevelChoice, TheFirstRandomLevelTakesTheFirstDrawBecauseCurrLevelReadsZero) {
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    engine::Random::SetSeed(seed);
    // The upper bound is left out, so the draw lies in 3 to 9. It is made ahead of time to learn
    // what the controller will draw from the same seed.
    const int firstDraw = engine::Random::Range(3, 10);
    Store::SetInt(game::keys::mLevel, 10);
    // 0 is outside 3 to 9, so no draw can equal the template to avoid and the first one stands.
    Store::SetInt(game::keys::CurrLevel, 0);
    // Seeded again because the draw above moved the generator on.
    engine::Random::SetSeed(seed);
    const int played = Play();
    ASSERT_EQ(played, firstDraw) << "seed " << seed;
    EXPECT_EQ(LevelController::instance->LevelToLoad, firstDraw);
    // The drawn index is stored, since the next load reads it to avoid a repeat.
    EXPECT_EQ(Store::GetInt(game::keys::CurrLevel), firstDraw);
    EXPECT_EQ(Target(), 100 * (firstDraw + 1));
    EXPECT_EQ(Log::CountContaining("lOADED lEVEL "), 1u);
    // Compares a whole line, so the log must carry the exact index and nothing more.
    EXPECT_TRUE(std::find(Log::Captured().begin(), Log::Captured().end(), "lOADED lEVEL " + std::to_string(firstDraw)) !=
                Log::Captured().end());
  }
}

TEST_F(LevelChoice, ConsecutiveRandomLevelsNeverRepeatATemplateAndTheNumberKeepsItsValue) {
  Store::SetInt(game::keys::mLevel, 14);
  std::set<int> seen;
  // -1 equals no template, so the first load always passes the comparison.
  int last = -1;
  for (int load = 0; load < 60; ++load) {
    const int played = Play();
    ASSERT_GE(played, 3);
    ASSERT_LE(played, 9);
    ASSERT_NE(played, last) << "load " << load;
    last = played;
    seen.insert(played);
    // Only the template changes from load to load; the level number the player sees stays 14.
    EXPECT_EQ(LevelController::instance->currentLevel, 14);
  }
  // Seven is the full count of templates 3 to 9: avoiding repeats must not shut any of them out.
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(Store::GetInt(game::keys::mLevel), 14);
}

TEST_F(LevelChoice, ASceneThatSaysTheLevelFailedReplaysTheStoredTemplate) {
  failedInScene = true;
  Store::SetInt(game::keys::mLevel, 12);
  Store::SetInt(game::keys::CurrLevel, 5);
  EXPECT_EQ(Play(), 5);
  // Template 5 aims at 100 * (5 + 1) = 600.
  EXPECT_EQ(Target(), 600);
  // The controller lowers the flag once it has acted on it.
  EXPECT_FALSE(LevelController::instance->levelFailed);
  EXPECT_EQ(Store::GetInt(game::keys::CurrLevel), 5);
  EXPECT_FALSE(Log::Contains("lOADED lEVEL"));
}

// A damaged or edited save must never make the game index outside a list.
TEST_F(LevelChoice, StoredValuesOutOfRangeNeverIndexOutsideAList) {
  // wantLow equals wantHigh where the template is fixed, while 3 to 9 stands for a random draw.
  // soundOn is true just for the cases that end up at level zero, which writes the settings.
  struct Case {
    const char* name;
    int mLevel;
    int currLevel;
    bool failed;
    int wantLow, wantHigh;  // the template played lies in [low, high]
    bool soundOn;           // written as for a fresh start
  } const cases[] = {
      {"NegativeLevelPlaysLevelZero", -3, 0, false, 0, 0, true},
      {"MostNegativeLevel", std::numeric_limits<int>::min(), 0, false, 0, 0, true},
      {"FailedReplayOfTemplate42DrawsAfresh", 12, 42, true, 3, 9, false},
      {"FailedReplayOfANegativeTemplateDrawsAfresh", 12, -7, true, 3, 9, false},
      {"FailedReplayOfTemplateTenBeyondTheCatalogueDrawsAfresh", 12, 10, true, 3, 9, false},
      {"FailedReplayOfTemplateZeroReplaysIt", 12, 0, true, 0, 0, false},
      {"FailedReplayOfTemplateOneReplaysIt", 12, 1, true, 1, 1, false},
      {"FailedReplayOfTemplateTwoReplaysIt", 12, 2, true, 2, 2, false},
      {"RandomDrawBesideTemplate42", 30, 42, false, 3, 9, false},
      {"HighestLevelNumber", std::numeric_limits<int>::max(), 4, false, 3, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an emptied directory; otherwise a SoundState key written by an
    // earlier case would still be there for the HasKey check below.
    Store::Close();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(Store::Open(dir.string()));
    Store::SetInt(game::keys::mLevel, c.mLevel);
    Store::SetInt(game::keys::CurrLevel, c.currLevel);
    failedInScene = c.failed;
    const int played = Play();
    EXPECT_GE(played, c.wantLow);
    EXPECT_LE(played, c.wantHigh);
    EXPECT_EQ(Target(), 100 * (played + 1));
    EXPECT_EQ(Store::HasKey(game::keys::SoundState), c.soundOn);
    // A high bound of 9 marks the cases that draw at random, which must store the new index and
    // log it once.
    if (c.wantHigh == 9) {
      EXPECT_EQ(Store::GetInt(game::keys::CurrLevel), played);
      EXPECT_EQ(Log::CountContaining("lOADED lEVEL "), 1u);
    } else if (c.failed) {
      EXPECT_EQ(Store::GetInt(game::keys::CurrLevel), played) << "a replay keeps the template";
      EXPECT_FALSE(Log::Contains("lOADED lEVEL"));
    }
    // Only a template outside the catalogue is a fault, and one line says so.
    const bool outsideTheCatalogue = c.failed && (c.currLevel < 0 || c.currLevel >= 10);
    EXPECT_EQ(Log::ErrorCount(), outsideTheCatalogue ? 1u : 0u) << ::testing::PrintToString(Log::Captured());
    // Lets the next case count its errors from zero.
    Log::ResetCounts();
  }
}

TEST_F(LevelChoice, AMissingDamageTargetIsLoggedAndTheLevelStillPlays) {
  // Four targets cover templates 0 to 3, so template 6 finds none.
  targets = 4;
  Store::SetInt(game::keys::mLevel, 6);
  EXPECT_EQ(Play(), 6);
  EXPECT_EQ(Target(), -1);  // left as the scene had it
  EXPECT_EQ(Log::ErrorCount(), 1u);
  EXPECT_EQ(Log::CountContaining("LevelDamage has no target for level template 6"), 1u);
}

TEST_F(LevelChoice, NextLevelStoresAndSavesTheNextNumberBeforeTheReload) {
  Store::SetInt(game::keys::mLevel, 9);
  // Puts 9 on disk first, so a 10 read back later can only come from NextLevel.
  ASSERT_TRUE(Store::Save());
  EXPECT_EQ(Play(), 9);
  // A Ref turns false when its object is destroyed, which lets the test see the old controller go
  // with its scene.
  const engine::Ref<LevelController> playing = LevelController::instance;
  const std::uint64_t loads = engine->SceneLoadCount();
  playing->NextLevel();
  // Durable before the scene goes: a second connection reads the new number from disk.
  EXPECT_EQ(store_test::OnDisk(db, game::keys::mLevel), 10);
  EXPECT_FALSE(Store::HasUnsavedChanges());
  EXPECT_EQ(engine->SceneLoadCount(), loads);  // the reload happens at the next frame
  EXPECT_TRUE(playing);
  // The pending reload is carried out here, and the old scene goes with it.
  engine->Frame();
  EXPECT_EQ(engine->SceneLoadCount(), loads + 1);
  EXPECT_FALSE(playing);
  engine->RunFrames(2);
  const int played = LevelController::instance->GetObject().ChildCount() == 1 ? LevelController::instance->LevelToLoad : -1;
  EXPECT_GE(played, 3);  // level 10 draws at random
  EXPECT_EQ(LevelController::instance->currentLevel, 10);
}

TEST_F(LevelChoice, NextLevelAtTheTopOfTheRangeKeepsTheNumber) {
  Store::SetInt(game::keys::mLevel, std::numeric_limits<int>::max());
  Play();
  LevelController::instance->NextLevel();
  // Adding 1 to the largest int would overflow, which is undefined for signed numbers, so the
  // number has to stay as it is.
  EXPECT_EQ(Store::GetInt(game::keys::mLevel), std::numeric_limits<int>::max());
}

TEST_F(LevelChoice, ASecondControllerInTheSceneRemovesItself) {
  engine->RegisterScene("Twice", [](engine::Scene& s) {
    s.CreateObject("Managers").AddComponent<game::ParticleSpawner>();
    // Creation order decides who stays: the first controller becomes the instance, the second
    // finds it taken.
    s.CreateObject("First").AddComponent<LevelController>();
    s.CreateObject("Second").AddComponent<LevelController>();
  });
  engine->LoadSceneNow("Twice");
  engine->Frame();
  EXPECT_EQ(Log::CountContaining("Someone Trying to create another instance"), 1u);
  EXPECT_EQ(&LevelController::instance->GetObject(), engine->ActiveScene().Find("First"));
  EXPECT_NE(engine->ActiveScene().Find("Second"), nullptr);  // only the component goes
}
