// A keyboard-walked character on its object's character controller: the "Horizontal" and
// "Vertical" axes walk it along its own axes while it is on the ground, the "Jump" button lifts
// it, and gravity pulls it down. In the air it keeps the velocity it left the ground with.
// On a touch screen a scene's controls stand in for the keys through touchAxes and touchJump.
#pragma once
#include <glm/vec2.hpp>

#include "engine/scene/object.h"

namespace game {

class PlayerMovement : public engine::Component {
 public:
  float speed = 6.0f;       // walking speed, units per second
  float jumpSpeed = 8.0f;   // upward speed at the start of a jump
  float gravity = 20.0f;    // units per second squared
  engine::Vec3 moveDirection{0.0f};  // the current velocity
  // Set by on-screen controls each frame, not by the scene: added to the "Horizontal" and
  // "Vertical" axes (the sum clamped to [-1, 1]), and held as the "Jump" button is.
  glm::vec2 touchAxes{0.0f};
  bool touchJump = false;

  void OnFrame() override { MoveCharacter(); }
  void MoveCharacter();
};

}  // namespace game
