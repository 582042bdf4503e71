// The report's keys for the locomotion bull and the free-run scene (README.md, "The report").
#pragma once
#include <nlohmann/json.hpp>

#include "engine/runtime/engine.h"

namespace app {

// {"position": [x, y, z], "forwardSpeed": F, "controlsHandle": N, "grounded": B, "waypoint": N}
// of the registered BullController, "waypoint" being FollowThePath's targetWaypointIndex (null
// without one); null without a BullController.
nlohmann::json LocomotionReport();
// The free-run scene's controls and navigation: which view shows, whether the waypoint loop
// drives the bull and how often it has gone round, the walker's position, and the navigation
// mesh's polygons, link and a path query across the course; null outside that scene.
nlohmann::json FreeRunReport(engine::Engine& engine);

}  // namespace app
