#include "game/game.h"

#include "engine/serialize/scene_list.h"

namespace game {

bool RegisterScenes(engine::Engine& engine) { return engine::RegisterContentScenes(engine); }

}  // namespace game
