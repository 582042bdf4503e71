#include "game/bull/player_movement.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"
#include "game/core/require.h"

namespace game {

using engine::Input;

static const auto registeredPlayerMovement = engine::Register<PlayerMovement>("PlayerMovement")
                            .Field("speed", &PlayerMovement::speed)
                            .Field("jumpSpeed", &PlayerMovement::jumpSpeed)
                            .Field("gravity", &PlayerMovement::gravity)
                            .Field("moveDirection", &PlayerMovement::moveDirection);

void PlayerMovement::MoveCharacter() {
  auto& controller = Require<engine::CharacterController>(GetObject(), "CharacterController");
  const float dt = engine::Time::deltaTime;
  if (controller.IsGrounded()) {
    moveDirection = {std::clamp(Input::GetAxis("Horizontal") + touchAxes.x, -1.0f, 1.0f), 0.0f,
                     std::clamp(Input::GetAxis("Vertical") + touchAxes.y, -1.0f, 1.0f)};
    moveDirection = GetObject().TransformDirection(moveDirection) * speed;
    if (Input::GetButton("Jump") || touchJump) moveDirection.y = jumpSpeed;
  }
  moveDirection.y -= gravity * dt;
  controller.Move(moveDirection * dt);
}

}  // namespace game
