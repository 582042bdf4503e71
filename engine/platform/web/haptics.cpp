// Haptic pulses in a browser: navigator.vibrate where the browser has it, nothing where not.
#include <emscripten.h>

#include <algorithm>

#include "engine/device/haptics.h"
#include "engine/runtime/engine.h"

namespace engine {

DesktopHaptics::DesktopHaptics() {
  const Engine* engine = Engine::TryGet();
  sdlReady_ = !(engine && engine->Settings().headless);  // here: pulses are felt
}

DesktopHaptics::~DesktopHaptics() = default;

void DesktopHaptics::FindController() {}

void DesktopHaptics::Pulse(int milliseconds) {
  ++count_;
  if (!sdlReady_) return;
  const int ms = std::clamp(milliseconds, 1, 5000);
  // Browsers refuse (with an error line) a pulse before the player's first touch of the page.
  EM_ASM({
    if (!navigator.vibrate || (navigator.userActivation && !navigator.userActivation.hasBeenActive)) return;
    try { navigator.vibrate($0); } catch (e) {}
  }, ms);
}

}  // namespace engine
