#include "game/game.h"

#include "engine/runtime/log.h"

namespace game {

void RegisterScenes(engine::Engine& engine) {
  // Until the content files arrive the boot scene is an empty stage.
  engine.RegisterScene("Boot", [](engine::Scene& scene) { scene.CreateObject("Main Camera"); });
}

}  // namespace game
