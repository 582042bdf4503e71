/*
 * Measures a tile's extent along world z; after a 90-degree yaw this gives its sideways size, so
 * measure before turning.
 */
#include "game/level/tile_bounds.h"

#include "engine/physics/collider.h"

namespace game {

std::optional<float> TileLengthAlongZ(const engine::Object& tileRoot) {
  const auto* collider = tileRoot.GetComponent<engine::MeshCollider>();
  if (!collider || !collider->Resolved()) return std::nullopt;
  return collider->WorldBounds().Size().z;
}

}  // namespace game
