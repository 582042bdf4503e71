// What the executable needs from the game: its scenes and its services.
#pragma once
#include "engine/runtime/engine.h"

namespace game {

// Registers the game's scenes from the content's scene list, the boot scene first. False, with
// one logged error line, when the list cannot be read.
bool RegisterScenes(engine::Engine& engine);

}  // namespace game
