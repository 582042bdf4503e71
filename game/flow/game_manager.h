// The run manager: it holds the running rig, the bull's ragdoll rig, the horns and the main
// camera, and offers the operations other components call at the turning points of a run: the
// start (camera animation and music), the failed stop, the recentring at the finish, the door
// death as a ragdoll, and the random push given to props the bull knocks over.
#pragma once
#include "engine/path/path_follower.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/scene/object.h"
#include "game/bull/player_move.h"
#include "game/core/mono_singleton.h"
#include "game/level/rig_follower.h"
#include "game/rage/horns.h"

namespace game {

class GameManager : public MonoSingletonGeneric<GameManager> {
 public:
  engine::Ref<engine::Object> player;          // the running rig; its rotation orients pushes and texts
  engine::Ref<engine::PathFollower> path;      // the follower on `player`, found before the first frame
  engine::Ref<engine::Object> bullRig;         // the ragdoll rig, kinematic while the bull runs
  engine::Ref<Horns> hornController;
  engine::Ref<engine::Camera> _mainCamera;     // its object carries the camera's animation state machine
  engine::Ref<PlayerMove> playerController;    // found on `player` or below before the first frame
  bool _isBullReachedEndPoint = false;         // set once, when the finish is reached with the target met

  void OnCreate() override;   // the level spawner hands each level's path to `path` from now on
  void OnStart() override;
  void OnDestroy() override;

  void StopBull();
  void StartGame();
  void DecreaseHornSize();
  // The bull hit a closed door outside rage mode: it goes limp and the level fails.
  void EndGame(engine::Object& bull, const engine::Vec3& doorPos);
  static void DisableComponents(engine::Object& bull);
  void ActivateRagdollDeath(const engine::Vec3& door);
  void DeactivatePlayerController();
  // A random upward push for a body the bull knocked over outside rage mode, banded by the heading
  // value of `bullObj` (the running rig).
  void NormalForces(engine::Rigidbody& rb, const engine::Object& bullObj);
  void EnableTapControl() {}

  // The push of NormalForces for a heading value: three integer draws, x, y and z in that order.
  static engine::Vec3 NormalForceFor(float headingY);

 private:
  friend struct GameManagerProbe;  // tests
  RigFollowerFinder previousFinder_;
  // Kept for a scene binding of the finale; nothing in code starts it.
  engine::Routine LevelEndAction();
};

}  // namespace game
