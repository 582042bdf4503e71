// Draws the ads service's placeholders (the bottom banner, the interstitial) over everything
// else, so a desktop build shows where a phone's ads would sit.
#pragma once

namespace engine {

// Idempotent; the renderer calls it when it starts.
void InstallAdOverlay();

}  // namespace engine
