/*
 * Registers BullCollision and HornCollision under their own names, listing no fields here.
 */
#include "engine/serialize/registry.h"
#include "game/smash/bull_collision.h"
#include "game/smash/horn_collision.h"

namespace game {

static const auto regBull = engine::Register<BullCollision>("BullCollision");
static const auto regHorn = engine::Register<HornCollision>("HornCollision");

}  // namespace game
