// Tilts its object to match the ground below it: a ray straight down finds the ground's normal,
// and the object turns a little towards standing on it each frame (factor 2 x frame time).
#pragma once
#include "engine/physics/physics.h"
#include "engine/scene/object.h"

namespace game {

class PlayerRotation : public engine::Component {
 public:
  engine::RaycastHit hit;                              // the last hit below the object
  engine::Vec3 surfaceNormal{0.0f, 1.0f, 0.0f};        // the normal of the ground below
  engine::Vec3 forwardRelativeToSurfaceNormal{0.0f, 0.0f, 1.0f};  // the forward direction along it

  static constexpr float kRayLength = 10.0f;

  void OnFrame() override { CharacterFaceRelativeToSurface(); }
  void CharacterFaceRelativeToSurface();
};

}  // namespace game
