// Reads how long a tile copy is: the size along world z of the world-space bounds of the mesh
// collider on the tile's root.
//
// Seam: the physics layer's mesh collider is not part of this tree yet. Until it is, the reading
// is done by a reader that the owner of the colliders installs (tests and benchmarks install one
// over their stand-in collider). With no reader installed every tile reads as having no collider.
// When engine/physics lands, TileLengthAlongZ reads its mesh collider's world bounds directly and
// the reader goes.
#pragma once
#include <functional>
#include <optional>

#include "engine/scene/object.h"

namespace game {

// nullopt when the root carries no mesh collider.
using TileBoundsReader = std::function<std::optional<float>(const engine::Object& tileRoot)>;

// Installs the reader (an empty function removes it); returns the one it replaces.
TileBoundsReader SetTileBoundsReader(TileBoundsReader reader);

// The tile's length along z, read now, in the copy's current orientation.
std::optional<float> TileLengthAlongZ(const engine::Object& tileRoot);

}  // namespace game
