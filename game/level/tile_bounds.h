// How long a tile copy is: the size along world z of the world-space bounds of the mesh collider
// on the tile's root. Colliders on the tile's children do not count.
#pragma once
#include <optional>

#include "engine/scene/object.h"

namespace game {

// Read now, in the copy's current pose; nullopt when the root carries no usable mesh collider.
std::optional<float> TileLengthAlongZ(const engine::Object& tileRoot);

}  // namespace game
