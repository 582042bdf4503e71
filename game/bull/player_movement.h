// A keyboard-walked character on its object's character controller: the "Horizontal" and
// "Vertical" axes walk it along its own axes while it is on the ground, the "Jump" button lifts
// it, and gravity pulls it down. In the air it keeps the velocity it left the ground with.
#pragma once
#include "engine/scene/object.h"

namespace game {

class PlayerMovement : public engine::Component {
 public:
  float speed = 6.0f;       // walking speed, units per second
  float jumpSpeed = 8.0f;   // upward speed at the start of a jump
  float gravity = 20.0f;    // units per second squared
  engine::Vec3 moveDirection{0.0f};  // the current velocity

  void OnFrame() override { MoveCharacter(); }
  void MoveCharacter();
};

}  // namespace game
