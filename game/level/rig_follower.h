// Where a spawned level's path goes: the running rig's path follower. The run code owns the rig
// and may install how it is found (its game manager's follower); until it does, the rig is the
// bull's nearest ancestor-or-self that carries a path follower, the bull being the object
// tagged "Player".
#pragma once
#include <functional>

#include "engine/path/path_follower.h"

namespace game {

using RigFollowerFinder = std::function<engine::PathFollower*()>;

// Installs the finder (an empty function restores the default); returns the one it replaces.
RigFollowerFinder SetRigFollowerFinder(RigFollowerFinder finder);

// The rig's follower in the active scene, or nullptr when there is none.
engine::PathFollower* FindRigFollower();

}  // namespace game
