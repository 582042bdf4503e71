/*
 * Installs the pickup aids first, then returns the scene registration's result unchanged.
 */
#include "game/game.h"

#include "engine/serialize/scene_list.h"
#include "game/rage/horn_pickup.h"

namespace game {

bool RegisterScenes(engine::Engine& engine) {
  InstallPickupAids(engine);
  return engine::RegisterContentScenes(engine);
}

}  // namespace game
