// Draws the frame's profile (each phase's mean and worst time, engine/runtime/frame_profile.h)
// over the game in its top-left corner while the engine's ProfileShown() is on; F3 switches it.
#pragma once

namespace engine {

// Idempotent; the renderer calls it when it starts.
void InstallProfileOverlay();

}  // namespace engine
