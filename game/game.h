// What the executable needs from the game: its scenes and its services.
#pragma once
#include "engine/runtime/engine.h"

namespace game {

// Registers the game's scenes with the engine, the boot scene first.
void RegisterScenes(engine::Engine& engine);

}  // namespace game
