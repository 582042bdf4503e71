// Doors on the track. HitDoor and MetalDoorController give way to the bull in rage mode and end the
// run otherwise; OpenDoor swings open once the bull has passed through.
#pragma once
#include "engine/anim/animator.h"
#include "engine/scene/object.h"

namespace game {

class HitDoor : public engine::Component {
 public:
  engine::Ref<engine::Object> Cubes;  // the broken door, inactive until it breaks

  void OnTriggerEnter(engine::Collider& other) override;
  void OnContact(const engine::Contact&) override {}
};

// Its first child is the whole door, its second the broken one.
class MetalDoorController : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

class OpenDoor : public engine::Component {
 public:
  engine::Ref<engine::Animator> doorAnimator;  // answers "OpenDoor"

  void UnlockDoor();
  // The bull leaving the volume opens the door and vibrates, whatever the haptics setting.
  void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
