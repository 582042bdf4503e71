// The run's own content: the rig with the bull, the panels and the run managers load from their
// templates, wired as the run flow expects.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/path/path_follower.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/runtime/engine.h"
#include "engine/runtime/log.h"
#include "engine/serialize/scene_file.h"
#include "engine/ui/graphic.h"
#include "game/bull/player_move.h"
#include "game/flow/game_manager.h"
#include "game/flow/lobby_service.h"
#include "game/rage/horns.h"
#include "game/smash/horn_collision.h"

using namespace engine;

namespace {

TEST(RunTemplateTest, TheRunLoadsWiredWithTheBullHornsCameraAndPanels) {
  Log::ClearCapture();
  Log::ResetCounts();
  Engine engine;
  engine.RegisterScene("Test", [](Scene& scene) {
    const auto read = ReadTemplate("run/run");
    ASSERT_TRUE(read.Ok()) << read.error;
    BuildObjects(*read.description, scene);
  });
  ASSERT_TRUE(engine.LoadSceneNow("Test"));
  EXPECT_EQ(Log::ErrorCount(), 0u) << ::testing::PrintToString(Log::Captured());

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

  // One solid box and one sphere on the body, both parts of one kinematic body.
  Object& bull = move->GetObject();
  ASSERT_TRUE(bull.GetComponent<Rigidbody>());
  EXPECT_TRUE(bull.GetComponent<Rigidbody>()->isKinematic);
  ASSERT_TRUE(bull.GetComponent<BoxCollider>());
  ASSERT_TRUE(bull.GetComponent<SphereCollider>());
  EXPECT_FALSE(bull.GetComponent<BoxCollider>()->isTrigger);
  EXPECT_FALSE(bull.GetComponent<SphereCollider>()->isTrigger);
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

}  // namespace
