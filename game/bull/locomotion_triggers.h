// Animation triggers sent when trigger volumes are left:
//   bullparent, on the bull: "Dash" to `anim` whenever the bull leaves any volume;
//   JumpController, on a volume: "jump_start" in the log and "jump" to `anim` and `capsuleAnim`
//   when an object tagged "Player" leaves it; other objects are ignored.
#pragma once
#include "engine/anim/animator.h"
#include "engine/physics/collider.h"

namespace game {

class bullparent : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;

  void OnTriggerExit(engine::Collider& other) override;
};

class JumpController : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::Animator> capsuleAnim;

  void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
