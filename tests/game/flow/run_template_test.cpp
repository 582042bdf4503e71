// The run's own content: the rig with the bull, the panels and the run managers load from their
// templates, wired as the run flow expects.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/path/path_follower.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/ui/graphic.h"
#include "game/bull/player_move.h"
#include "game/flow/effects_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_controller.h"
#include "game/flow/lobby_service.h"
#include "game/game.h"
#include "game/level/particle_spawner.h"
#include "game/rage/horns.h"
#include "game/smash/horn_collision.h"
#include "tests/game/flow/shipped_run.h"

using namespace engine;

namespace {

TEST(RunTemplateTest, TheRunLoadsWiredWithTheBullHornsCameraAndPanels) {
  Engine engine;
  ASSERT_NO_FATAL_FAILURE(run_test::LoadShippedRun(engine));

  auto* manager = game::GameManager::Instance().Get();
  auto* lobby = game::LobbyService::Instance().Get();
  auto* move = game::PlayerMove::instance.Get();
  ASSERT_TRUE(manager && lobby && move);
  EXPECT_EQ(manager->player->Name(), "Rig");
  ASSERT_TRUE(manager->player->GetComponent<PathFollower>());
  EXPECT_EQ(move->parent.Get(), manager->player.Get());
  EXPECT_TRUE(move->GetObject().CompareTag("Player"));
  EXPECT_EQ(move->mAnimatior->Controller()->name.empty(), false);
  EXPECT_FALSE(move->smokeEffect->ActiveSelf()) << "hidden at creation";
  for (const char* state : {"Idle", "Angry", "Run", "Dance"}) EXPECT_GE(move->mAnimatior->Controller()->FindState(state), 0) << state;

  // One solid box and one sphere on the body. Every enabled collider of the body would meet a
  // volume, or a prop, as a pair of its own, so only the box is on: the sphere waits for the door
  // death's step that switches it off.
  Object& bull = move->GetObject();
  ASSERT_TRUE(bull.GetComponent<Rigidbody>());
  EXPECT_TRUE(bull.GetComponent<Rigidbody>()->isKinematic);
  ASSERT_TRUE(bull.GetComponent<BoxCollider>());
  ASSERT_TRUE(bull.GetComponent<SphereCollider>());
  EXPECT_FALSE(bull.GetComponent<BoxCollider>()->isTrigger);
  EXPECT_TRUE(bull.GetComponent<BoxCollider>()->Enabled());
  EXPECT_FALSE(bull.GetComponent<SphereCollider>()->Enabled());
  EXPECT_EQ(bull.GetComponent<Collider>(), bull.GetComponent<BoxCollider>()) << "the solid one is found first";

  // The ragdoll: kinematic bones whose colliders wait switched off; the horns with stage 0 shown.
  const auto bones = manager->bullRig->GetComponentsInChildren<Rigidbody>();
  EXPECT_GE(bones.size(), 7u);
  for (Rigidbody* b : bones) EXPECT_TRUE(b->isKinematic) << b->GetObject().Name();
  for (Collider* c : manager->bullRig->GetComponentsInChildren<Collider>())
    EXPECT_EQ(c->Enabled(), c->GetObject().GetComponent<game::HornCollision>() != nullptr) << c->GetObject().Name();
  game::Horns& horns = *manager->hornController;
  ASSERT_GE(horns.hornsList.size(), 2u);
  for (std::size_t i = 0; i < horns.hornsList.size(); ++i)
    EXPECT_EQ(horns.hornsList[i]->ActiveSelf(), i == 0) << "stage " << i;

  ASSERT_TRUE(manager->_mainCamera);
  Animator* cameraAnimator = manager->_mainCamera->GetObject().GetComponent<Animator>();
  ASSERT_TRUE(cameraAnimator);
  EXPECT_GE(cameraAnimator->Controller()->FindState("Start"), 0);
  EXPECT_GE(cameraAnimator->Controller()->FindState("Cinematic"), 0);

  EXPECT_TRUE(lobby->_mainHUD->ActiveSelf());
  for (const auto* panel : {&lobby->_inGameHUD, &lobby->_levelFailed, &lobby->_levelCompleteHUD, &lobby->_settingsHUD})
    EXPECT_FALSE((*panel)->ActiveSelf()) << (*panel)->Name();
  engine.Frame();
  EXPECT_EQ(Log::ErrorCount(), 0u) << ::testing::PrintToString(Log::Captured());
}

// A scored hit flashes the lobby's target label in the shipped run, not only where a test wires
// the flash by hand.
TEST(RunTemplateTest, AScoredHitFlashesTheLobbysTargetLabel) {
  Engine engine;
  ASSERT_TRUE(game::RegisterScenes(engine));
  ASSERT_TRUE(engine.LoadSceneNow("MainGame"));
  engine.Frame();
  auto* lobby = game::LobbyService::Instance().Get();
  auto* effects = game::EffectsManager::Instance().Get();
  ASSERT_TRUE(lobby && effects && lobby->_textTargetIncreaseAnim);
  EXPECT_FALSE(lobby->_textTargetIncreaseAnim->WasTriggered("FlashText"));
  effects->DoFloatingText({0, 0, 10}, "25", Color::White(), Quat(1, 0, 0, 0));
  EXPECT_EQ(lobby->_textTargetIncreaseAnim->TriggerCount("FlashText"), 1u);
  EXPECT_EQ(effects->currentProgress, 25);
}

}  // namespace

namespace {

// Counts what the bull's body is told about trigger volumes.
struct TriggerCounter : Component {
  int enters = 0, exits = 0;
  void OnTriggerEnter(Collider&) override { ++enters; }
  void OnTriggerExit(Collider&) override { ++exits; }
};

class RunContentPhysics : public ::testing::Test {
 protected:
  Engine engine;
  void SetUp() override {
    Log::ClearCapture();
    Log::ResetCounts();
    engine.RegisterScene("Test", [](Scene& scene) {
      run_test::BuildShippedRun(scene);
      Object& levels = scene.CreateObject("Levels");  // the failed panel tells the level choice
      levels.AddComponent<game::ParticleSpawner>();
      levels.AddComponent<game::EffectsManager>();
      levels.AddComponent<game::LevelController>().LevelDamage.assign(10, 100);
      Object& floor = scene.CreateObject("Floor");
      floor.SetPosition({0, -0.5f, 0});
      floor.AddComponent<BoxCollider>().size = {100, 1, 400};
    });
    ASSERT_TRUE(engine.LoadSceneNow("Test"));
    engine.Frame(0.02f);
  }
};

TEST_F(RunContentPhysics, EnteringOneVolumeTellsTheBodyOnceNotOncePerCollider) {
  game::GameManager& manager = *game::GameManager::Instance();
  Object& rig = *manager.player;
  rig.GetComponent<PathFollower>()->SetEnabled(false);
  Object& bull = game::PlayerMove::instance->GetObject();
  auto& counter = bull.AddComponent<TriggerCounter>();
  Object& volume = engine.ActiveScene().CreateObject("Volume");
  volume.SetPosition({0, 1, 10});
  auto& box = volume.AddComponent<BoxCollider>();
  box.isTrigger = true;
  box.size = {6, 4, 1};
  for (int i = 0; i < 100; ++i) {  // through the volume at 10 units a second
    rig.SetPosition({0, 0, 0.2f * static_cast<float>(i)});
    engine.Frame(0.02f);
  }
  EXPECT_EQ(counter.enters, 1) << "one entry for the body, not one per collider";
  EXPECT_EQ(counter.exits, 1);
}

TEST_F(RunContentPhysics, TheDoorDeathLetsTheBullFallApartWithTheHornsUnpushed) {
  game::GameManager& manager = *game::GameManager::Instance();
  Object& bull = game::PlayerMove::instance->GetObject();
  Object& head = *manager.bullRig->Find("Head");
  Object& horn = *manager.hornController->hornsList[0];
  const float headHeight = head.Position().y;
  manager.EndGame(bull, bull.Position() + Vec3(0, 1, 3));  // a door just ahead
  EXPECT_EQ(horn.GetComponent<Rigidbody>()->Velocity(), Vec3(0.0f));
  EXPECT_GT(glm::length(head.GetComponent<Rigidbody>()->Velocity()), 1.0f);
  EXPECT_TRUE(game::LobbyService::Instance()->_levelFailed->ActiveSelf());
  engine.RunFrames(180);
  EXPECT_LT(head.Position().y, headHeight - 0.5f) << "the head came down";
  for (Rigidbody* bone : manager.bullRig->GetComponentsInChildren<Rigidbody>()) {
    EXPECT_FALSE(bone->isKinematic);
    EXPECT_GT(bone->GetObject().Position().y, -1.0f) << bone->GetObject().Name() << " lies on the floor";
    EXPECT_LT(glm::length(bone->GetObject().Position() - bull.Position()), 40.0f) << bone->GetObject().Name();
  }
  EXPECT_EQ(Log::ErrorCount(), 0u) << ::testing::PrintToString(Log::Captured());
}

}  // namespace
