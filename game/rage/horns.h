// The bull's horns: size stages, one shown at a time, on the object that holds the horns'
// animation state machine. A pick-up moves them up one stage (never in rage mode, never past the
// top); the start of rage mode shrinks them back stage by stage to stage 1, one step every 0.16 s
// of game time. Each stage object carries its own mesh collider.
#pragma once
#include <vector>

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/scene/object.h"
#include "game/rage/collectable.h"

namespace game {

class Horns : public engine::Component, public ICollectable {
 public:
  // The scene's horns, set at creation; the last one wins: a bull copied in anew (a retry's
  // scene) brings the horns in play, and the old ones go with their bull.
  static inline engine::Ref<Horns> instance;

  std::vector<engine::Ref<engine::Object>> hornsList;             // the stages, stage 0 first
  std::vector<engine::Ref<engine::MeshCollider>> hornsColliders;  // not read by any rule
  int hornCount = 0;                                              // the stage shown
  engine::Ref<engine::Animator> anim;                             // found on this object before the first frame
  engine::Ref<engine::Object> mainCamera;                         // not read by any rule
  float count = 0.0f;                                             // not read by any rule

  static constexpr float kShrinkStepSeconds = 0.16f;  // one stage down, in scaled seconds

  void OnCreate() override;
  void OnStart() override;

  // One stage up and a "Flash" per stage; nothing in rage mode or at the top stage.
  void IncreaseHorns();
  // Starts DecreaseHornSizen on this component.
  void DecreaseHornSize();
  // Steps down to stage 1 every 0.16 s; once the bull has reached the end point it switches the
  // shown stage's collider off instead and ends after one more wait.
  engine::Routine DecreaseHornSizen();
  // Switches off the mesh collider of the stage shown.
  void DisableMeshCollider();
  void CollectItem() override {}
};

}  // namespace game
