// One horn pick-up as the bull's body counts it: the horns grow a stage (Horns::IncreaseHorns),
// then the rage counter counts it (RageMode::IncreaseHornCount). The pick-up rule of the bull's
// body and the testing aids below all go through here.
#pragma once
#include <string_view>

#include "engine/runtime/engine.h"

namespace game {

// False, with one error line logged, when the scene has no horns or no rage mode.
bool CountHornPickup();

// A pick-up by item name, for the input script's {"pickup": "Horn"}; false, logged, for a name
// that is not an item ("Horn" is the only one).
bool CountPickup(std::string_view item);

// Testing aids, in every run: the input script's pick-up lines, and the H key (in the window or
// pressed by a script) counting one horn pick-up.
void InstallPickupAids(engine::Engine& engine);

}  // namespace game
