#include "game/bull/player_rotation.h"

#include <algorithm>

#include "engine/runtime/time.h"
#include "engine/serialize/registry.h"

namespace game {

static const auto registeredPlayerRotation = engine::Register<PlayerRotation>("PlayerRotation");

void PlayerRotation::CharacterFaceRelativeToSurface() {
  engine::Object& self = GetObject();
  // Trigger volumes are not ground: the bull would tilt to the top of every volume it crosses.
  const auto found = engine::Physics::Raycast(self.Position(), {0.0f, -1.0f, 0.0f}, kRayLength, engine::kAllLayers,
                                              engine::QueryTriggers::Ignore);
  if (!found) return;
  hit = *found;
  surfaceNormal = hit.normal;
  forwardRelativeToSurfaceNormal = glm::cross(self.Right(), surfaceNormal);
  const engine::Quat want = engine::LookRotation(forwardRelativeToSurfaceNormal, surfaceNormal);
  engine::Quat from = self.Rotation();
  if (glm::dot(from, want) < 0.0f) from = -from;  // the shorter way round
  const float t = std::clamp(2.0f * engine::Time::deltaTime, 0.0f, 1.0f);
  self.SetRotation(glm::normalize(from * (1.0f - t) + want * t));
}

}  // namespace game
