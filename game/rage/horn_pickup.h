// One horn pick-up as the bull's body counts it: the horns grow a stage (Horns::IncreaseHorns),
// then the rage counter counts it (RageMode::IncreaseHornCount). The pick-up rule of the bull's
// body, the input script's {"pickup": "Horn"} line and the window's H key all go through here.
#pragma once

namespace game {

// False, with one error line logged, when the scene has no horns or no rage mode.
bool CountHornPickup();

}  // namespace game
