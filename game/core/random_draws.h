// The game's random draws, on the engine-wide source (seeded per run for replays).
#pragma once
#include "engine/runtime/random.h"

namespace game {

// First bound included, second excluded; with the first bound larger the result runs downwards:
// RandomRange(-25, -30) gives -25 to -29.
inline int RandomRange(int first, int second) { return engine::Random::Range(first, second); }
// Both bounds included.
inline float RandomRange(float first, float second) { return engine::Random::Range(first, second); }

}  // namespace game
