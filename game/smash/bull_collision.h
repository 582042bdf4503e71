// The rule book for what the bull's body touches. Its rules come with the smashing rules; the
// body carries it from the start so that the run's end and the door death can switch it off.
#pragma once
#include "engine/scene/component.h"

namespace game {

class BullCollision : public engine::Component {};

}  // namespace game
