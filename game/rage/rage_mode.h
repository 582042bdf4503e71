// Rage mode, the bull's five-second power-up, on the running rig. Every counted horn pick-up
// adds one to the rage counter and raises OnHornCountIncreased with counter / maxProgress; the
// pick-up that takes the counter past 30 starts rage mode: the view widens over a second, the
// wind trails show, the rage theme comes up, the horns shrink, the rig runs at 40. Five seconds
// later everything but the view goes back and the rig runs at 30 — unless the bull has reached
// the end point by then, in which case rage mode stays on for the rest of the run.
#pragma once
#include "engine/anim/animator.h"
#include "engine/path/path_follower.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/object.h"
#include "game/core/event.h"
#include "game/core/mono_singleton.h"
#include "game/rage/horns.h"

namespace game {

class RageMode : public MonoSingletonGeneric<RageMode> {
 public:
  Event<float> OnHornCountIncreased;          // counter / maxProgress after each counted pick-up
  bool isRageMode = false;
  int hornCount = 0;                          // the rage counter, not the horn stage
  engine::Ref<engine::Animator> _animRageProgress;  // the rage bar's animation, enabled only in rage
  engine::Ref<engine::Animator> _animRageMode;      // answers "RageOn" and "RageOff"
  engine::Ref<engine::Object> windTrails;     // shown only in rage
  float maxProgress = 0.0f;                   // the counter at which the bar is full
  engine::Ref<Horns> hornController;
  engine::Ref<engine::Object> cammain;        // the camera object moved into place in rage

  static constexpr int kRageThreshold = 30;   // rage starts when the counter passes this
  static constexpr float kRageSpeed = 40.0f;
  static constexpr float kAfterRageSpeed = 30.0f;
  static constexpr float kRageSeconds = 5.0f;

  // Counts one horn pick-up (not in rage) and starts rage mode past the threshold.
  void IncreaseHornCount();
  void ModifyRageProgress(int amount);
  void StartRageMode();
  void EndRageMode();
  // Widens the main camera's view by about 10 degrees over one second of game time and keeps
  // `cammain` at its rage place meanwhile.
  engine::Routine ChangeFov();
  // The rage push for a body the bull knocks away, banded by the heading value of `bullObj`
  // (the running rig); the same shape as GameManager::NormalForces.
  void RageModeForces(engine::Rigidbody& rb, const engine::Object& bullObj);

  // The push of RageModeForces for a heading value: three integer draws, x, y and z in that order.
  static engine::Vec3 RageForceFor(float headingY);
};

}  // namespace game
