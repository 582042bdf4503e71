#include "engine/device/haptics.h"

#include <SDL.h>

#include <algorithm>

#include "engine/runtime/engine.h"

namespace engine {

DesktopHaptics::DesktopHaptics() {
  // Headless runs have no one to feel anything; they only count.
  const Engine* engine = Engine::TryGet();
  if (engine && engine->Settings().headless) return;
  sdlReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

DesktopHaptics::~DesktopHaptics() {
  if (controller_) SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
  if (sdlReady_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void DesktopHaptics::FindController() {
  if (controller_ && !SDL_GameControllerGetAttached(static_cast<SDL_GameController*>(controller_))) {
    SDL_GameControllerClose(static_cast<SDL_GameController*>(controller_));
    controller_ = nullptr;
  }
  if (controller_) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i))
      if ((controller_ = SDL_GameControllerOpen(i))) return;
}

void DesktopHaptics::Pulse(int milliseconds) {
  ++count_;
  if (!sdlReady_) return;
  FindController();
  if (controller_)
    SDL_GameControllerRumble(static_cast<SDL_GameController*>(controller_), 0xC000, 0xFFFF,
                             static_cast<Uint32>(std::clamp(milliseconds, 1, 5000)));
}

}  // namespace engine
