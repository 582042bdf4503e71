#include "game/flow/game_manager.h"

#include "engine/anim/animator.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/runtime/log.h"
#include "engine/serialize/registry.h"
#include "game/core/heading_bands.h"
#include "game/core/require.h"
#include "game/flow/audio_service.h"
#include "game/flow/lobby_service.h"
#include "game/smash/bull_collision.h"
#include "game/smash/horn_collision.h"

namespace game {

static const auto registeredGameManager = engine::Register<GameManager>("GameManager")
                            .Field("player", &GameManager::player)
                            .Field("path", &GameManager::path)
                            .Field("bullRig", &GameManager::bullRig)
                            .Field("hornController", &GameManager::hornController)
                            .Field("_mainCamera", &GameManager::_mainCamera)
                            .Field("playerController", &GameManager::playerController)
                            .Field("_isBullReachedEndPoint", &GameManager::_isBullReachedEndPoint);

void GameManager::OnCreate() {
  // The lambda captures nothing and looks the manager up at each call, so it follows later changes
  // to path and yields null when there is no manager. The finder it replaces is kept for OnDestroy
  // to put back.
  previousFinder_ = SetRigFollowerFinder([] {
    const GameManager* manager = Instance().Get();
    return manager ? manager->path.Get() : nullptr;
  });
}

void GameManager::OnDestroy() { SetRigFollowerFinder(std::move(previousFinder_)); }

void GameManager::OnStart() {
  path = engine::Ref<engine::PathFollower>(player->GetComponent<engine::PathFollower>());
  playerController = engine::Ref<PlayerMove>(player->GetComponentInChildren<PlayerMove>());
}

void GameManager::StopBull() {
  path->speed = 0.0f;
  playerController->mAnimatior->SetTrigger("Idle");
}

void GameManager::StartGame() {
  Require<engine::Animator>(_mainCamera->GetObject(), "Animator").SetTrigger("Start");
  AudioService::Instance()->PlayMusic();
}

// The routine is started on the horns' own component, not on this manager.
void GameManager::DecreaseHornSize() { hornController->StartRoutine(hornController->DecreaseHornSizen()); }

void GameManager::EndGame(engine::Object& bull, const engine::Vec3& doorPos) {
  // The running bull's control, animation and collider go off before the ragdoll wakes, so neither
  // the path follower nor the Animator works against the physics that takes over.
  DisableComponents(bull);
  ActivateRagdollDeath(doorPos);
  LobbyService::Instance()->GameOver();
}

void GameManager::DisableComponents(engine::Object& bull) {
  PlayerMove& move = Require<PlayerMove>(bull, "PlayerMove");
  // The follower sits on the object that PlayerMove names as its parent, not on the bull itself.
  Require<engine::PathFollower>(*move.parent, "PathFollower").SetEnabled(false);
  Require<engine::Animator>(bull, "Animator").SetEnabled(false);
  move.smokeEffect->SetActive(false);
  Require<BullCollision>(bull, "BullCollision").SetEnabled(false);
  move.SetEnabled(false);
  Require<engine::Collider>(bull, "Collider").SetEnabled(false);
  // When the first collider found is this sphere, this changes nothing.
  Require<engine::SphereCollider>(bull, "SphereCollider").SetEnabled(false);
}

void GameManager::ActivateRagdollDeath(const engine::Vec3& door) {
  const auto bodies = bullRig->GetComponentsInChildren<engine::Rigidbody>();
  const auto colliders = bullRig->GetComponentsInChildren<engine::Collider>();
  for (engine::Collider* c : colliders) c->SetEnabled(true);
  for (engine::Rigidbody* rb : bodies) {
    const bool isHorn = rb->GetObject().GetComponent<HornCollision>() != nullptr;
    // Forces do not move a kinematic body, so the flag is cleared before the explosion impulse is
    // added.
    rb->isKinematic = false;
    // The horns fall loose but get no push.
    if (!isHorn) rb->AddExplosionForce(20.0f, door, 6.0f, 1.0f, engine::ForceMode::Impulse);
  }
}

void GameManager::DeactivatePlayerController() {
  playerController->PositionCenter();
  playerController->SetEnabled(false);
}

engine::Vec3 GameManager::NormalForceFor(float headingY) {
  // The heading's band picks the row, and the three pairs bound x, y and z. Ahead, for example,
  // draws x between -4 and 4, y between 10 and 15 and z between 25 and 30: up and forward with
  // little sideways drift. The y pair is the same in all five rows.
  static constexpr PushTable kNormal = {{
      {{25, 30}, {10, 15}, {-4, 4}},     // Right
      {{-25, -30}, {10, 15}, {-4, 4}},   // Left
      {{25, 30}, {10, 15}, {25, 30}},    // RightDiagonal
      {{-25, -30}, {10, 15}, {25, 30}},  // LeftDiagonal
      {{-4, 4}, {10, 15}, {25, 30}},     // Ahead
  }};
  return DrawPush(kNormal, headingY);
}

void GameManager::NormalForces(engine::Rigidbody& rb, const engine::Object& bullObj) {
  rb.AddForce(NormalForceFor(bullObj.Rotation().y), engine::ForceMode::Impulse);
}

engine::Routine GameManager::LevelEndAction() {
  const bool levelCompleted = false;
  for (;;) {
    if (engine::Input::TouchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Began) {
      path->speed = path->speed > 50.0f ? 50.0f : path->speed + 5.0f;
      engine::DeviceServices::GetHaptics().Pulse(1);
    }
    // Hands control back to the engine on each pass; without a wait the loop would never leave the
    // frame. It counts real time, so a paused game does not hold it up.
    co_await engine::WaitRealSeconds{0.0001f};
    if (levelCompleted) {
      engine::Log::Info("Finished Game");
      co_return;
    }
  }
}

}  // namespace game
