// The bull's horns: size stages, one shown at a time, on the object that holds the horns'
// animation state machine. This holds the stages as the scene sets them up and the moments the
// rest of the game relies on; growing and shrinking come with the horns' own rules, and until
// then the shrink routine ends at once.
#pragma once
#include <vector>

#include "engine/anim/animator.h"
#include "engine/physics/collider.h"
#include "engine/scene/object.h"

namespace game {

class Horns : public engine::Component {
 public:
  static inline engine::Ref<Horns> instance;  // the scene's horns, set at creation

  std::vector<engine::Ref<engine::Object>> hornsList;             // the stages, stage 0 first
  std::vector<engine::Ref<engine::MeshCollider>> hornsColliders;  // not read by any rule
  int hornCount = 0;                                              // the stage shown
  engine::Ref<engine::Animator> anim;                             // found on this object before the first frame
  engine::Ref<engine::Object> mainCamera;                         // not read by any rule
  float count = 0.0f;                                             // not read by any rule

  void OnCreate() override;
  void OnStart() override;

  engine::Routine DecreaseHornSizen();
};

}  // namespace game
